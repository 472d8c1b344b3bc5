// When the host file system last changed an entry, as it stamps it: the entry's status (names, links,
// attributes: the ctime) and its content (for a folder, the names it holds: the mtime), in
// nanoseconds since 1970. Stamps come from the file system's clock, which may be coarser than a
// nanosecond (a clock tick, or a second): two changes within one tick may carry the same stamp. They
// are compared, never shown.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/windef.h"

namespace emberbox::platform {

struct ChangeStamps {
  std::int64_t changed = 0;  // the entry's last status change
  std::int64_t written = 0;  // the last change of its content
  bool operator==(const ChangeStamps&) const = default;
};

// The stamps of the entry at Windows path `path` itself (a link is not followed). False with the last
// error (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or the path's own error) when it cannot be read.
bool GetChangeStamps(std::string_view path, ChangeStamps* stamps);

// True when the folder of Windows path `path` holds an entry with exactly its last name, as written: no
// entry equal to it ignoring case is looked for, which would read the whole folder. The cheap look
// before a name is used that the caller's own knowledge of the folder's names says is free.
bool HasEntryAsWritten(std::string_view path);

}  // namespace emberbox::platform
