/*
 * Implements the cross-process window transport: registry file and socket names, a listening
 * socket per process, and a one-shot client exchange. A sender builds a SocketAddress, connects a
 * fresh non-blocking socket, writes one Request and, when it wants an answer, reads one Reply
 * against a deadline taken from the shared send timeout. The serving side accepts, reads a Request
 * within one second and writes a Reply. Each call opens and closes its own descriptors.
 */
#include "platform/windows/window_transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/base/descriptor_io.h"
#include "platform/windows/windows.h"

namespace emberbox::platform::windows {

namespace {

// WindowId and WindowHandle cast the id straight through a pointer, which needs HWND to be exactly
// 64 bits wide.
static_assert(sizeof(HWND) == sizeof(std::uint64_t), "an HWND carries a 64-bit window id");

using Clock = std::chrono::steady_clock;

// How long the serving thread waits for a request on a connection it accepted.
constexpr auto kRequestWait = std::chrono::milliseconds(1000);

// Milliseconds as a plain integer so the value fits std::atomic; Transact reads it once per call
// and SetSendMessageTimeout swaps it.
std::atomic<std::int64_t> send_timeout_ms{kDefaultSendMessageTimeout.count()};

// Non-blocking, so connect on a full backlog fails at once with EAGAIN instead of stalling, which
// Transact turns into timed retries.
int NewSocket() { return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

// The address of the socket of process `pid` in `folder`. When the path does not fit into sun_path the
// folder is opened and reached through /proc/self/fd, which the address keeps open.
class SocketAddress {
 public:
  SocketAddress(const std::string& folder, pid_t pid) {
    std::string path = folder + "/" + SocketName(pid);
    // The >= leaves a byte for the terminating NUL that memcpy copies.
    if (path.size() >= sizeof address_.sun_path) {
      folder_fd_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (folder_fd_ < 0) return;
      // The folder descriptor replaces the long folder path, so it must stay open while the
      // address is in use; the destructor closes it.
      path = "/proc/self/fd/" + std::to_string(folder_fd_) + "/" + SocketName(pid);
    }
    address_.sun_family = AF_UNIX;
    std::memcpy(address_.sun_path, path.c_str(), path.size() + 1);
    valid_ = true;
  }
  ~SocketAddress() { CloseDescriptor(folder_fd_); }
  SocketAddress(const SocketAddress&) = delete;
  SocketAddress& operator=(const SocketAddress&) = delete;

  bool valid() const { return valid_; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
  socklen_t size() const { return sizeof address_; }

 private:
  sockaddr_un address_{};
  int folder_fd_ = -1;
  bool valid_ = false;
};

bool WriteMessage(int fd, const void* data, std::size_t size) {
  return WriteAll(fd, data, size, nullptr, nullptr, DescriptorKind::kSocket);
}

enum class ReadResult { kComplete, kClosed, kTimedOut };

// Reads exactly `size` bytes before `deadline`.
ReadResult ReadAll(int fd, void* data, std::size_t size, Clock::time_point deadline) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) return ReadResult::kTimedOut;
    pollfd wait{fd, POLLIN, 0};
    // left counts whole milliseconds, truncated, so adding 1 keeps poll from waking just before
    // the deadline and spinning with a zero timeout; the cap keeps the cast to int in range.
    int ready = poll(&wait, 1, static_cast<int>(std::min<std::int64_t>(left + 1, 60000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return ReadResult::kClosed;
    if (ready == 0) continue;
    ssize_t n = recv(fd, p, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return ReadResult::kClosed;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return ReadResult::kComplete;
}

}  // namespace

std::uint64_t WindowId(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }
HWND WindowHandle(std::uint64_t id) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }
pid_t WindowProcess(std::uint64_t id) { return static_cast<pid_t>(id >> 32); }

std::string WindowFileName(std::uint64_t id) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.window", static_cast<unsigned long long>(id));
  return name;
}

std::uint64_t ParseWindowFileName(const char* name) {
  // 23 is 16 hex digits plus the 7 characters of ".window"; only lowercase digits are accepted,
  // matching what WindowFileName writes with %016llx.
  if (std::strlen(name) != 23 || std::strcmp(name + 16, ".window") != 0) return 0;
  std::uint64_t id = 0;
  for (int i = 0; i < 16; ++i) {
    char c = name[i];
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return 0;
    id = id << 4 | static_cast<unsigned>(digit);
  }
  // For example "0000303900000001.window" gives pid 0x3039 (12345); an id whose high half is 0 or
  // casts to a negative pid_t yields 0.
  return WindowProcess(id) > 0 ? id : 0;
}

std::string SocketName(pid_t pid) { return std::to_string(pid) + ".sock"; }

pid_t ParseSocketName(const std::string& name) {
  if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".sock") != 0) return 0;
  pid_t pid = 0;
  for (std::size_t i = 0; i + 5 < name.size(); ++i) {
    // The bound stops pid * 10 from overflowing pid_t before the next digit is added.
    if (name[i] < '0' || name[i] > '9' || pid > 100000000) return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

void CloseDescriptor(int fd) {
  if (fd >= 0) close(fd);
}

int ListenForRequests(const std::string& folder, pid_t pid) {
  SocketAddress address(folder, pid);
  int fd = NewSocket();
  if (fd < 0 || !address.valid() || bind(fd, address.get(), address.size()) != 0 || listen(fd, 64) != 0) {
    // errno is saved because close may overwrite it, and callers read it after -1.
    int error = errno;
    CloseDescriptor(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int AcceptConnection(int listener) { return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }

bool ReadRequest(int connection, Request* request) {
  return ReadAll(connection, request, sizeof *request, Clock::now() + kRequestWait) == ReadResult::kComplete &&
         request->magic == kMagic;
}

void WriteReply(int connection, const Reply& reply) { WriteMessage(connection, &reply, sizeof reply); }

Liveness Probe(const std::string& folder, pid_t pid) {
  SocketAddress address(folder, pid);
  if (!address.valid()) return Liveness::kAlive;
  int fd = NewSocket();
  if (fd < 0) return Liveness::kAlive;
  int result;
  do {
    result = connect(fd, address.get(), address.size());
  } while (result != 0 && errno == EINTR);
  int error = result == 0 ? 0 : errno;
  close(fd);
  // ENOENT means no socket file and ECONNREFUSED a file nobody listens on; EAGAIN from a full
  // backlog, or any other error, leaves the process counted alive.
  return error == ECONNREFUSED || error == ENOENT ? Liveness::kDead : Liveness::kAlive;
}

Outcome Transact(const std::string& folder, pid_t pid, const Request& request, bool wait_for_reply, Reply* reply) {
  // The deadline is fixed before connecting, so retries on a full backlog and the wait for the
  // reply share one budget.
  auto deadline = Clock::now() + std::chrono::milliseconds(send_timeout_ms.load());
  SocketAddress address(folder, pid);
  if (!address.valid()) return Outcome::kNoWindow;
  int fd = -1;
  for (;;) {
    fd = NewSocket();
    if (fd < 0) return Outcome::kNoWindow;
    if (connect(fd, address.get(), address.size()) == 0) break;
    int error = errno;
    close(fd);
    // A full backlog: the process is not accepting (busy or hung). Try again until the time is up.
    if (error == EAGAIN || error == EINTR) {
      if (Clock::now() >= deadline) return Outcome::kTimedOut;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    return Outcome::kNoWindow;
  }
  Outcome outcome = Outcome::kAnswered;
  // Without wait_for_reply a complete write alone counts as kAnswered; no reply is read.
  if (!WriteMessage(fd, &request, sizeof request)) {
    outcome = Outcome::kNoWindow;
  } else if (wait_for_reply) {
    switch (ReadAll(fd, reply, sizeof *reply, deadline)) {
      case ReadResult::kComplete:
        // A reply with the wrong magic, or kNoSuchWindow from the owner, is reported as a missing
        // window.
        if (reply->magic != kMagic || reply->status != kHandled) outcome = Outcome::kNoWindow;
        break;
      case ReadResult::kClosed: outcome = Outcome::kNoWindow; break;
      case ReadResult::kTimedOut: outcome = Outcome::kTimedOut; break;
    }
  }
  close(fd);
  return outcome;
}

}  // namespace emberbox::platform::windows

std::chrono::milliseconds emberbox::platform::SetSendMessageTimeout(std::chrono::milliseconds timeout) {
  return std::chrono::milliseconds(windows::send_timeout_ms.exchange(timeout.count()));
}
