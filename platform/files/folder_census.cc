#include "platform/files/folder_census.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/last_error.h"
#include "platform/files/paths.h"

namespace emberbox::platform {

namespace {

// Adds the entries below the open folder `fd` that are not folders to `*files`, walking the tree by
// descriptors (so no path length limits it) and never through a link. Closes `fd`. An errno value.
int CountBelow(int fd, ULONGLONG* files) {
  DIR* dir = fdopendir(fd);
  if (!dir) {
    int error = errno;
    close(fd);
    return error;
  }
  int error = 0;
  for (;;) {
    errno = 0;
    dirent* entry = readdir(dir);
    if (!entry) {
      error = errno;  // 0 at the end
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    bool folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno;
        break;
      }
      folder = S_ISDIR(st.st_mode);
    }
    if (!folder) {
      ++*files;
      continue;
    }
    int child = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) {
      error = errno;
      break;
    }
    if ((error = CountBelow(child, files)) != 0) break;
  }
  closedir(dir);
  return error;
}

}  // namespace

bool CountFilesInTree(std::string_view folder, ULONGLONG* files) {
  std::string host;
  if (!ResolveExistingPath(folder, &host)) return false;
  int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(errno == ENOTDIR || errno == ELOOP ? ERROR_DIRECTORY : Win32ErrorFromErrno(errno));
    return false;
  }
  *files = 0;
  if (int error = CountBelow(fd, files)) {
    SetLastErrorFromErrno(error);
    return false;
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

}  // namespace emberbox::platform
