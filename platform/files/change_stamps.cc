/*
 * Reads an entry's ctime and mtime as nanosecond counts, and checks whether a folder holds an
 * entry under its exact name. Both functions go through the platform's path resolution, so they
 * see paths the way the other Windows calls do.
 */
#include "platform/files/change_stamps.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/base/last_error.h"
#include "platform/files/host_names.h"
#include "platform/files/paths.h"

namespace emberbox::platform {

bool GetChangeStamps(std::string_view path, ChangeStamps* stamps) {
  ResolvedPath resolved;
  if (DWORD error = ResolveWindowsPath(path, &resolved)) {
    SetLastError(error);
    return false;
  }
  if (resolved.missing) {
    SetLastError(resolved.missing);
    return false;
  }
  const struct stat& st = resolved.st;
  constexpr std::int64_t kBillion = 1000000000;
  // Seconds times a billion plus the nanosecond part: tv_sec 2 and tv_nsec 5 give 2000000005. An
  // int64 holds about 292 years of nanoseconds.
  stamps->changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * kBillion + st.st_ctim.tv_nsec;
  stamps->written = static_cast<std::int64_t>(st.st_mtim.tv_sec) * kBillion + st.st_mtim.tv_nsec;
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool HasEntryAsWritten(std::string_view path) {
  const size_t cut = path.find_last_of('\\');
  // With no backslash, or a trailing one, there is no last name to look for, so the answer is
  // false.
  if (cut == std::string_view::npos || cut + 1 == path.size()) return false;
  // Within a resolution scope the folder is resolved once and its entries looked at through it.
  ResolvedFolder folder;
  if (ResolveFolder(path.substr(0, cut), &folder) != ERROR_SUCCESS) return false;
  struct stat st {};
  // Looked up relative to the folder's descriptor without following links, so a dangling link
  // still counts as present.
  return fstatat(folder.fd, folder.At(HostNameOf(path.substr(cut + 1))).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace emberbox::platform
