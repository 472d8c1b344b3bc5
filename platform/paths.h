// Windows paths on this host: "C:\Docs\a.txt" names a file below drive C:'s host folder.
//
// Resolution is case-insensitive the way NTFS is: each component is tried by its exact name first and
// only then by a case-insensitive scan of its folder. A path can never leave its drive's folder: ".."
// above the root and intermediate symbolic links that point outside the drive are refused. The last
// component is never followed when it is a link, so an operation on it acts on the link itself.
//
// Thread-safe; nothing is cached.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.h"
#include "platform/windef.h"

namespace emberbox::platform {

struct ResolvedPath {
  std::string host;      // the host path (exists only when `missing` is ERROR_SUCCESS)
  std::string parent;    // the host folder that holds the last component ("" for a drive root)
  std::string name;      // the last component as found on disk, or as given when it does not exist
  std::string root;      // the drive's canonical host folder
  char letter = 0;       // the drive letter, upper case
  bool is_root = false;  // the path names the drive's root folder
  // ERROR_SUCCESS when the path exists, ERROR_FILE_NOT_FOUND when only the last component is missing,
  // ERROR_PATH_NOT_FOUND when a folder on the way is missing or is not a folder.
  DWORD missing = ERROR_SUCCESS;
};

// Resolves `path`. On failure returns the Win32 error (ERROR_INVALID_NAME for a malformed path or a
// character Windows does not allow, ERROR_INVALID_DRIVE for a letter without a drive,
// ERROR_BAD_NETPATH for a UNC path, ERROR_FILENAME_EXCED_RANGE at MAX_PATH and beyond unless the path
// is in the long form (see SplitWindowsPath),
// ERROR_ACCESS_DENIED for a path that would leave its drive) and leaves `out` unspecified.
// A missing path is not a failure: see ResolvedPath::missing.
DWORD ResolveWindowsPath(std::string_view path, ResolvedPath* out);

// True when `host` (an absolute path, followed through every link) lies inside `root`.
bool FollowsInside(const std::string& host, const std::string& root);

// True when `host` equals `root` or lies below it, compared lexically.
bool IsBelow(std::string_view host, std::string_view root);

// Splits "C:\a\b" into its drive letter and its cleaned components; ERROR_SUCCESS or the Win32 error.
// Empty components and "." are dropped, ".." climbs (ERROR_ACCESS_DENIED above the root), trailing
// dots and blanks of a component are dropped as Win32 does. With `allow_wildcards` the last component
// may hold '*' and '?'. A path of MAX_PATH characters or more is refused (ERROR_FILENAME_EXCED_RANGE)
// unless it is in the long form "\\?\C:\...", which only the host's own limits bound.
DWORD SplitWindowsPath(std::string_view path, bool allow_wildcards, char* letter,
                       std::vector<std::string>* components);

// True when Windows can hold `name` as one path component: not empty, no \ / : * ? " < > | or
// control character, no trailing dot or blank, not a reserved device name (CON, NUL, COM1, ...).
bool IsValidWindowsName(std::string_view name);

// The Windows path of a host path ("C:\Docs\a.txt"): the drive whose folder is the longest prefix of
// the absolute, canonical host path. False with a message for a path outside every drive, a name
// Windows cannot hold, or a result of MAX_PATH characters or more.
bool HostToWindowsPath(const std::string& host, std::string* windows, std::string* error);

// Case-insensitive comparison of two names or paths, the way the system compares paths: ASCII letters
// ignore their case, other bytes compare as they are. FoldCase gives the form that compares equal
// exactly when the texts do, for hashing.
std::string FoldCase(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
int CompareIgnoreCase(std::string_view a, std::string_view b);

// Hash and equality for unordered containers of names or paths that ignore case (and look up string
// views without making strings).
struct IgnoreCaseHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const;
};
struct IgnoreCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return EqualsIgnoreCase(a, b); }
};

}  // namespace emberbox::platform
