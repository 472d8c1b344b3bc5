/*
 * Implements Windows file calls (reading and writing attributes, making and removing folders,
 * deleting files) on top of the host file system. Each call first turns the Windows path into a
 * host path with ResolveWindowsPath, then acts with POSIX calls and reports through the thread's
 * last error. Host errno values are translated by SetLastErrorFromErrno, and every successful call
 * sets ERROR_SUCCESS. The local helper rejects a null path, a path that cannot be resolved, and an
 * entry that is absent, so the calls that need an existing entry share one failure path.
 */
#include "platform/file_attributes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_file.h"
#include "platform/last_error.h"
#include "platform/paths.h"
#include "platform/share_lock.h"

using namespace emberbox::platform;

namespace {

// Resolves a path that must exist. False with the last error set.
bool ResolveExisting(LPCSTR path, ResolvedPath* resolved) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // A nonzero result from resolution is already a Windows error code, so it is passed on
  // unchanged.
  if (DWORD error = ResolveWindowsPath(path, resolved)) {
    SetLastError(error);
    return false;
  }
  // Resolution can succeed while the entry is absent; a nonzero `missing` is then the error to
  // report.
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
  HostFileInfo info;
  if (!ReadHostFileInfo(resolved.host, &info)) {
    SetLastErrorFromErrno(errno);
    return INVALID_FILE_ATTRIBUTES;
  }
  // Cleared on success so the caller does not read an error left over from an earlier call.
  SetLastError(ERROR_SUCCESS);
  return info.attributes;
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
  ResolvedPath resolved;
  if (!ResolveExisting(path, &resolved)) return FALSE;
  struct stat st {};
  // lstat gives WriteHostAttributes the status of a link itself, not the status of its target.
  if (lstat(resolved.host.c_str(), &st) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  if (DWORD error = WriteHostAttributes(resolved.host, st, attributes)) {
    SetLastError(error);
    return FALSE;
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
  // A missing parent fails, and an existing entry (missing == ERROR_SUCCESS) fails with
  // ERROR_ALREADY_EXISTS. Any other `missing` value lets mkdir go ahead.
  if (resolved.missing == ERROR_PATH_NOT_FOUND) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (resolved.missing == ERROR_SUCCESS) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  // The 0777 mode is narrowed by the process umask.
  if (mkdir(resolved.host.c_str(), 0777) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
  ResolvedPath resolved;
  if (!ResolveExisting(path, &resolved)) return FALSE;
  // A drive's root folder is never removed.
  if (resolved.is_root) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct stat st {};
  // A failed lstat is also reported as ERROR_DIRECTORY. So is a link to a folder, because lstat
  // does not follow it.
  if (lstat(resolved.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (rmdir(resolved.host.c_str()) != 0) {
    // POSIX lets rmdir report a non-empty folder as either EEXIST or ENOTEMPTY; folding EEXIST
    // into ENOTEMPTY gives both cases one Windows error.
    SetLastErrorFromErrno(errno == EEXIST ? ENOTEMPTY : errno);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
  ResolvedPath resolved;
  if (!ResolveExisting(path, &resolved)) return FALSE;
  struct stat st {};
  if (lstat(resolved.host.c_str(), &st) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  if (S_ISDIR(st.st_mode) || IsReadOnlyFile(st)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A link skips the share-lock check, so only other kinds of entry can fail with
  // ERROR_SHARING_VIOLATION.
  if (!S_ISLNK(st.st_mode) && IsDeleteDenied(resolved.host)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (unlink(resolved.host.c_str()) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Always fails with ERROR_NOT_SUPPORTED and returns 0; the output buffer is not touched.
DWORD GetShortPathNameA(LPCSTR, LPSTR, DWORD) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return 0;
}
