// Inside the platform: what a Win32 file call needs to know of a host path, and the one place that
// reads and writes the extended attributes behind Win32's attributes and creation time.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/base/windef.h"

namespace emberbox::platform {

struct HostFileInfo {
  DWORD attributes = 0;  // Win32 attributes, never 0 (FILE_ATTRIBUTE_NORMAL alone when none)
  FILETIME creation{};
  FILETIME last_access{};
  FILETIME last_write{};
  std::uint64_t size = 0;  // 0 for folders, links and special files
  bool is_link = false;
  bool is_directory = false;  // a folder, or a link to one
};

// Reads the path itself (a link is not followed). False with errno set when it cannot be read.
bool ReadHostFileInfo(const std::string& host, HostFileInfo* info);

// The attributes alone of the path itself, whose lstat `st` the caller has: what ReadHostFileInfo
// gives as `attributes`, without reading the status again.
DWORD ReadHostAttributes(const std::string& host, const struct stat& st);

// The same for an open descriptor.
bool ReadHostFileInfo(int fd, HostFileInfo* info);

// Stores the settable attributes. The stat of the path must be given. Returns a Win32 error code.
DWORD WriteHostAttributes(const std::string& host, const struct stat& st, DWORD attributes);

// Stores the creation time in the descriptor's extended attribute. Returns a Win32 error code.
DWORD WriteCreationTime(int fd, const FILETIME& creation);

// True when the stat describes a file that is read-only in Win32's sense.
bool IsReadOnlyFile(const struct stat& st);

}  // namespace emberbox::platform
