#include "platform/files/new_name.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/files/host_names.h"

namespace emberbox::platform {

DWORD ResolveNewName(std::string_view target, ResolvedFolder* folder, std::string* host_name) {
  const size_t cut = target.find_last_of('\\');
  if (cut == std::string_view::npos || cut + 1 == target.size()) return ERROR_INVALID_NAME;
  const std::string_view name = target.substr(cut + 1);
  if (DWORD error = ResolveFolder(target.substr(0, cut), folder)) return error;
  // The name must be one a Windows folder can hold, and the whole target a valid path.
  char letter = 0;
  std::vector<std::string> components;
  if (!IsValidWindowsName(name) || SplitWindowsPath(target, Wildcards::kRefused, &letter, &components) != ERROR_SUCCESS) {
    return ERROR_INVALID_NAME;
  }
  *host_name = HostNameOf(name);
  return ERROR_SUCCESS;
}

int RenameToNewName(int from_fd, const char* from_name, const std::string& from_host, const ResolvedFolder& folder,
                    const std::string& host_name) {
  if (renameat2(from_fd, from_name, folder.fd, folder.At(host_name).c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // No refusing rename on this file system: the name is checked, then renamed to.
  const std::string host_target = folder.host + "/" + host_name;
  struct stat existing {};
  if (lstat(host_target.c_str(), &existing) == 0) return EEXIST;
  return rename(from_host.c_str(), host_target.c_str()) == 0 ? 0 : errno;
}

}  // namespace emberbox::platform
