#include "platform/files/file_attributes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "platform/base/fault_injection.h"
#include "platform/files/hidden_list.h"
#include "platform/files/host_file.h"
#include "platform/base/last_error.h"
#include "platform/files/paths.h"
#include "platform/files/resolution_scope.h"
#include "platform/files/share_lock.h"

using namespace emberbox::platform;

namespace {

// Resolves a path that must exist. False with the last error set.
bool ResolveExisting(LPCSTR path, ResolvedPath* resolved) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (DWORD error = ResolveWindowsPath(path, resolved)) {
    SetLastError(error);
    return false;
  }
  if (resolved->missing) {
    SetLastError(resolved->missing);
    return false;
  }
  return true;
}

}  // namespace

DWORD GetFileAttributesA(LPCSTR path) {
  ResolvedPath resolved;
  if (!ResolveExisting(path, &resolved)) return INVALID_FILE_ATTRIBUTES;
  const DWORD attributes = ReadHostAttributes(resolved.host, resolved.st);
  SetLastError(ERROR_SUCCESS);
  return attributes;
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
  ResolvedPath resolved;
  if (!ResolveExisting(path, &resolved)) return FALSE;
  struct stat st {};
  if (lstat(resolved.host.c_str(), &st) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  HostFileInfo before;
  const bool was_hidden = ReadHostFileInfo(resolved.host, &before) && (before.attributes & FILE_ATTRIBUTE_HIDDEN);
  if (DWORD error = WriteHostAttributes(resolved.host, st, attributes)) {
    SetLastError(error);
    return FALSE;
  }
  // The desktop's file managers learn of it from the folder's .hidden file, kept as far as the folder
  // can be written: when the attribute comes or goes, and for a bin folder (made hidden by an earlier
  // version, it is listed at its next preparation). The bin's own folder keeps no such file among its
  // items.
  const bool hidden = attributes & FILE_ATTRIBUTE_HIDDEN;
  const bool bin_folder = resolved.in_bin && resolved.parent == resolved.root;
  if (!resolved.is_root && !S_ISLNK(st.st_mode) && !(resolved.in_bin && !bin_folder) &&
      (hidden != was_hidden || (hidden && bin_folder))) {
    ListHiddenName(resolved.parent, resolved.name, hidden);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, void* security_attributes) {
  if (security_attributes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ResolvedPath resolved;
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (DWORD error = ResolveWindowsPath(path, &resolved)) {
    SetLastError(error);
    return FALSE;
  }
  if (resolved.missing == ERROR_PATH_NOT_FOUND) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (resolved.missing == ERROR_SUCCESS) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  // The bin folder, and every folder the bin makes in it, is its user's alone.
  if (mkdirat(resolved.parent_fd, resolved.AtName(), resolved.in_bin ? 0700 : 0777) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  ForgetResolvedFolders();  // the new folder may be the better match of a name found ignoring case
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
  ResolvedPath resolved;
  if (!ResolveExisting(path, &resolved)) return FALSE;
  if (resolved.is_root) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!S_ISDIR(resolved.st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (unlinkat(resolved.parent_fd, resolved.AtName(), AT_REMOVEDIR) != 0) {
    SetLastErrorFromErrno(errno == EEXIST ? ENOTEMPTY : errno);
    return FALSE;
  }
  ForgetResolvedFolders();
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
  ResolvedPath resolved;
  if (!ResolveExisting(path, &resolved)) return FALSE;
  const struct stat& st = resolved.st;
  if (S_ISDIR(st.st_mode) || IsReadOnlyFile(st)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (FaultAt(FaultPoint::kDelete)) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  if (!S_ISLNK(st.st_mode) && IsDeleteDenied(resolved.parent_fd, resolved.AtName())) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (unlinkat(resolved.parent_fd, resolved.AtName(), 0) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  if (S_ISLNK(st.st_mode)) ForgetResolvedFolders();
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

DWORD GetShortPathNameA(LPCSTR long_path, LPSTR short_path, DWORD size) {
  if (!long_path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The path must exist; its short form is the path itself, as on a volume without 8.3 names.
  if (long_path[0] == '/') {
    struct stat st {};
    if (stat(long_path, &st) != 0) {
      SetLastErrorFromErrno(errno);
      return 0;
    }
  } else {
    ResolvedPath resolved;
    if (!ResolveExisting(long_path, &resolved)) return 0;
  }
  const DWORD length = static_cast<DWORD>(std::strlen(long_path));
  if (!short_path || size <= length) return length + 1;
  std::memmove(short_path, long_path, length + 1);
  SetLastError(ERROR_SUCCESS);
  return length;
}

BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags) {
  ResolvedPath from, to;
  if (!ResolveExisting(existing, &from)) return FALSE;
  if (!target) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (DWORD error = ResolveWindowsPath(target, &to)) {
    SetLastError(error);
    return FALSE;
  }
  if (to.missing == ERROR_PATH_NOT_FOUND || from.is_root || to.is_root) {
    SetLastError(to.missing == ERROR_PATH_NOT_FOUND ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const struct stat& source = from.st;
  if (to.missing == ERROR_SUCCESS && to.host != from.host) {
    const struct stat& existing_target = to.st;
    if (!(flags & MOVEFILE_REPLACE_EXISTING) || S_ISDIR(existing_target.st_mode) || S_ISDIR(source.st_mode)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    if (IsReadOnlyFile(existing_target)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  if (S_ISREG(source.st_mode) && IsDeleteDenied(from.parent_fd, from.AtName())) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (FaultAt(FaultPoint::kRename)) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  if (renameat(from.parent_fd, from.AtName(), to.parent_fd, to.AtName()) != 0) {
    SetLastErrorFromErrno(errno == EINVAL ? EACCES : errno);
    return FALSE;
  }
  if (!S_ISREG(source.st_mode)) ForgetResolvedFolders();
  if (flags & MOVEFILE_WRITE_THROUGH) {
    // The rename is durable once the folders that hold both names are (one flush when it is one folder).
    auto flush = [](const std::string& folder) {
      int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd >= 0) {
        fsync(fd);
        close(fd);
      }
    };
    flush(to.parent);
    if (from.parent != to.parent) flush(from.parent);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
