/*
 * Implements named Win32 mutexes as flock locks on one file per name in the machine's locks
 * folder, so that processes opening the same name contend for the same file lock. Each handle owns
 * its own descriptor and a recursion count. Only the first acquire through a handle takes the
 * flock, and only the release that brings the count back to zero drops it. WaitForSingleObject and
 * ReleaseMutex accept only handles of this kind.
 */
#include "platform/base/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "platform/base/handles.h"
#include "platform/base/last_error.h"
#include "platform/base/machine.h"

using namespace emberbox::platform;

namespace {

class NamedMutex : public HandleObject {
 public:
  explicit NamedMutex(int fd) : fd_(fd) {}
  ~NamedMutex() override { close(fd_); }
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  int fd() const { return fd_; }
  // This is the recursion depth on this handle; zero means the file lock is not held through it.
  int count = 0;

 private:
  int fd_;
};

// A file name for any mutex name: letters and digits stay, everything else becomes %XX.
std::string LockFileName(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    // Besides letters and digits, '-', '_' and '.' also stay as they are; for example, "a/b"
    // becomes a%2Fb.lock, so a slash never makes a subfolder.
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  // An escaped name longer than 200 characters keeps its first 100 characters plus a hash of the
  // whole original name, so two long names with the same prefix differ only by their hash.
  if (out.size() > 200) out = out.substr(0, 100) + "~" + std::to_string(std::hash<std::string_view>{}(name));
  return out + ".lock";
}

}  // namespace

HANDLE CreateMutexA(void* security_attributes, BOOL initial_owner, LPCSTR name) {
  // Only named mutexes without security attributes are accepted; an empty name is rejected as
  // well.
  if (security_attributes || !name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string error;
  if (!EnsureMachineHome(&error)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  std::string folder = MachinePath("locks");
  // A locks folder that already exists is accepted, so this step is repeated on every call.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    SetLastErrorFromErrno(errno);
    return nullptr;
  }
  std::string path = folder + "/" + LockFileName(name);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetLastErrorFromErrno(errno);
    return nullptr;
  }
  HANDLE handle = RegisterHandle(std::make_unique<NamedMutex>(fd));
  // Initial ownership is an unlimited wait on the new handle, so the call blocks while another
  // handle holds the lock.
  if (initial_owner && WaitForSingleObject(handle, INFINITE) != WAIT_OBJECT_0) {
    DWORD failure = GetLastError();
    // The wait's error is saved before the handle is closed, so that the caller sees the wait's
    // failure rather than anything the close may set.
    CloseHandleObject(handle, [](HandleObject*) { return true; });
    SetLastError(failure);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return handle;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  NamedMutex* mutex = LookupHandle<NamedMutex>(handle);
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // A handle that already holds the lock only counts up without taking flock again, so each wait
  // needs a matching release.
  if (mutex->count > 0) {
    ++mutex->count;
    return WAIT_OBJECT_0;
  }
  if (milliseconds == INFINITE) {
    // Only a wait interrupted by a signal is retried; any other error fails the wait.
    while (flock(mutex->fd(), LOCK_EX) != 0) {
      if (errno != EINTR) {
        SetLastErrorFromErrno(errno);
        return WAIT_FAILED;
      }
    }
  } else {
    // flock cannot wait with a limit: try again, at first soon (most holders hold it for a write or
    // two), then less often.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::chrono::microseconds pause(50);
    while (flock(mutex->fd(), LOCK_EX | LOCK_NB) != 0) {
      // EWOULDBLOCK means another holder has the lock, and EINTR is treated the same way: both
      // lead to another try.
      if (errno != EWOULDBLOCK && errno != EINTR) {
        SetLastErrorFromErrno(errno);
        return WAIT_FAILED;
      }
      // The deadline is checked only after a failed try, so a timeout of zero still makes one
      // attempt.
      if (std::chrono::steady_clock::now() >= deadline) return WAIT_TIMEOUT;
      std::this_thread::sleep_for(pause);
      // The pauses double from 50 µs: 50, 100, 200 and so on up to 3200, then 5000 on every later
      // try.
      pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
  }
  // Only this handle's count is set; another handle to the same name has its own descriptor and
  // waits on the flock.
  mutex->count = 1;
  return WAIT_OBJECT_0;
}

BOOL ReleaseMutex(HANDLE handle) {
  NamedMutex* mutex = LookupHandle<NamedMutex>(handle);
  // Releasing a handle that does not hold the lock fails with ERROR_NOT_OWNER, and an unknown
  // handle fails with ERROR_INVALID_HANDLE.
  if (!mutex || mutex->count == 0) {
    SetLastError(mutex ? ERROR_NOT_OWNER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The file lock is dropped only when the count returns to zero, so two waits followed by one
  // release leave it held.
  if (--mutex->count == 0) flock(mutex->fd(), LOCK_UN);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
