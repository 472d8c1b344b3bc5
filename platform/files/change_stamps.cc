#include "platform/files/change_stamps.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/files/host_names.h"
#include "platform/files/paths.h"
#include "platform/files/resolution_scope.h"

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
  stamps->changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * kBillion + st.st_ctim.tv_nsec;
  stamps->written = static_cast<std::int64_t>(st.st_mtim.tv_sec) * kBillion + st.st_mtim.tv_nsec;
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool HasEntryAsWritten(std::string_view path) {
  const size_t cut = path.find_last_of('\\');
  if (cut == std::string_view::npos || cut + 1 == path.size()) return false;
  const std::string_view folder_path = path.substr(0, cut);
  const std::string name = HostNameOf(path.substr(cut + 1));
  struct stat st {};
  // Within a resolution scope the folder is resolved once and its entries looked at through it.
  char letter = 0;
  std::vector<std::string> components;
  std::string key;
  if (resolution_cache::Active() &&
      SplitWindowsPath(folder_path, Wildcards::kRefused, &letter, &components) == ERROR_SUCCESS) {
    key = resolution_cache::FolderKey(letter, components.data(), components.size());
    if (const auto* kept = resolution_cache::Find(key)) {
      return fstatat(kept->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
  }
  ResolvedPath folder;
  if (ResolveWindowsPath(folder_path, &folder) != ERROR_SUCCESS || folder.missing) return false;
  if (!key.empty() && S_ISDIR(folder.st.st_mode)) {
    if (const auto* kept = resolution_cache::Keep(key, folder.host, folder.in_bin)) {
      return fstatat(kept->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
  }
  return lstat((folder.host + "/" + name).c_str(), &st) == 0;
}

}  // namespace emberbox::platform
