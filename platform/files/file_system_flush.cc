/*
 * Holds one read-only directory descriptor per distinct device (st_dev), so that Flush can run
 * syncfs once per file system rather than once per file. Add opens a folder and keeps its
 * descriptor only when no held one shares its device. Covers compares an open file's device
 * against the held list, and the destructor closes every descriptor held.
 */
#include "platform/files/file_system_flush.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/base/fault_injection.h"
#include "platform/base/last_error.h"
#include "platform/files/file_handle.h"
#include "platform/files/paths.h"

namespace emberbox::platform {

FileSystemFlush::~FileSystemFlush() {
  for (const Held& held : held_) close(held.fd);
}

bool FileSystemFlush::Add(std::string_view folder) {
  std::string host;
  if (!ResolveExistingPath(folder, &host)) return false;
  // A real descriptor (not O_PATH): syncfs needs one, and reports the errors met since it was opened.
  const int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    SetLastErrorFromErrno(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  // A second folder on the same device adds nothing: its descriptor is closed, the first one is
  // kept, and the call still succeeds.
  for (const Held& held : held_) {
    if (held.device == st.st_dev) {
      close(fd);
      SetLastError(ERROR_SUCCESS);
      return true;
    }
  }
  held_.push_back({st.st_dev, fd});
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool FileSystemFlush::Covers(HANDLE file) const {
  struct stat st {};
  if (held_.empty() || !GetOpenFileStatus(file, &st)) return false;
  for (const Held& held : held_) {
    if (held.device == st.st_dev) return true;
  }
  return false;
}

BOOL FileSystemFlush::Flush() {
  if (FaultAt(FaultPoint::kFlush)) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  int failed = 0;
  for (const Held& held : held_) {
    // Every file system is synced even after one fails, and only the first errno is kept for the
    // last error.
    if (syncfs(held.fd) != 0 && failed == 0) failed = errno;
  }
  if (failed != 0) {
    SetLastErrorFromErrno(failed);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace emberbox::platform
