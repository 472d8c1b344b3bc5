// Inside the platform: moving an entry into a folder under a name of its own, never replacing what is
// there (a move with FOF_NEWNAMEONLY, and the move of an open file).
#pragma once

#include <string>
#include <string_view>

#include "platform/base/windef.h"
#include "platform/files/paths.h"

namespace emberbox::platform {

// Where Windows path `target` puts an entry: its existing folder (resolved as ResolveFolder does) and
// its last name as a host name. ERROR_SUCCESS; ERROR_INVALID_NAME when the path has no last name or
// that name (or the whole path) is not one Windows can hold; or the folder's resolution error.
DWORD ResolveNewName(std::string_view target, ResolvedFolder* folder, std::string* host_name);

// Renames the entry reached as (`from_fd`, `from_name`) (host path `from_host`) to `host_name` in
// `folder`, refusing to replace an entry there: 0, or the errno (EEXIST when the name is taken). Where
// the file system cannot refuse in the rename itself, the name is looked at first, then renamed to.
int RenameToNewName(int from_fd, const char* from_name, const std::string& from_host, const ResolvedFolder& folder,
                    const std::string& host_name);

}  // namespace emberbox::platform
