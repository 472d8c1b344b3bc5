// Windows paths on this host: "C:\Docs\a.txt" names a file below drive C:'s host folder.
//
// Each component is a Windows name that stands for a host name (host_names.h: the private-use
// characters U+F001..U+F0FF give back what Windows cannot hold). Resolution is case-insensitive the way
// NTFS is: each component's host name is tried exactly first and only then by a case-insensitive scan
// of its folder. A path can never leave its drive's folder: ".."
// above the root and intermediate symbolic links that point outside the drive are refused. The last
// component is never followed when it is a link, so an operation on it acts on the link itself.
//
// Thread-safe. Nothing is cached but within a ResolutionScope (resolution_scope.h), which keeps the
// folders walked through for the next paths in them.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/drives.h"
#include "platform/base/windef.h"

namespace emberbox::platform {

struct FolderFd;  // resolution_scope.h

struct ResolvedPath {
  std::string host;      // the host path (exists only when `missing` is ERROR_SUCCESS)
  std::string parent;    // the host folder that holds the last component ("" for a drive root)
  std::string name;      // the last component's host name as found on disk, or as given when it does not exist
  std::string root;      // the drive's canonical host folder
  char letter = 0;       // the drive letter, upper case
  bool is_root = false;  // the path names the drive's root folder
  bool in_bin = false;   // the path is the drive's bin folder (bin_place.h) or lies in it
  // ERROR_SUCCESS when the path exists, ERROR_FILE_NOT_FOUND when only the last component is missing,
  // ERROR_PATH_NOT_FOUND when a folder on the way is missing or is not a folder.
  DWORD missing = ERROR_SUCCESS;
  struct stat st {};     // the entry's lstat, when it exists (not looked at for a drive root)
  // A descriptor of `parent` kept by a ResolutionScope, else AT_FDCWD: the entry is reached with the
  // `*at` calls as (parent_fd, AtName()). It stays open while this lives (`parent_hold`).
  int parent_fd = AT_FDCWD;
  std::shared_ptr<const FolderFd> parent_hold;
  const char* AtName() const { return parent_fd == AT_FDCWD ? host.c_str() : name.c_str(); }
};

// Resolves `path`. On failure returns the Win32 error (ERROR_INVALID_NAME for a malformed path or a
// character Windows does not allow, ERROR_INVALID_DRIVE for a letter without a drive,
// ERROR_BAD_NETPATH for a UNC path, ERROR_FILENAME_EXCED_RANGE at MAX_PATH and beyond unless the path
// is in the long form (see SplitWindowsPath),
// ERROR_ACCESS_DENIED for a path that would leave its drive, or that lies in a bin folder that may not
// be used, see bin_place.h) and leaves `out` unspecified. "X:\EMBERIZE" is the user's own bin folder
// of drive X:. A missing path is not a failure: see ResolvedPath::missing.
DWORD ResolveWindowsPath(std::string_view path, ResolvedPath* out);

// The host path of the existing entry `path` names (a folder, for the callers that read one), and
// whether it is a drive's root (`is_root`, when given). False, with the last error set
// (ERROR_PATH_NOT_FOUND when it is missing), when it cannot be resolved.
bool ResolveExistingPath(std::string_view path, std::string* host, bool* is_root = nullptr);

// An existing folder, reached as the `*at` calls reach it: (fd, name) for an entry of it, with fd a
// descriptor that a ResolutionScope keeps, or AT_FDCWD and the host path.
struct ResolvedFolder {
  std::string host;        // its host path
  std::string root;        // its drive's host folder
  int fd = AT_FDCWD;
  std::shared_ptr<const FolderFd> hold;  // keeps `fd` open while this lives
  bool in_bin = false;     // the drive's bin folder, or a folder in it
  std::string At(std::string_view name) const;  // what names entry `name` of it for the `*at` calls
};

// Resolves `path` to the folder it names (through a link to one on the drive): within a scope once, and
// kept for the next calls. ERROR_SUCCESS, ERROR_PATH_NOT_FOUND when it is missing or no folder, or the
// error of ResolveWindowsPath.
DWORD ResolveFolder(std::string_view path, ResolvedFolder* out);

// True when folder `path`, once the links on the way are followed, is the user's bin folder of its
// drive or lies in it (the folder is resolved as ResolveFolder does).
bool LeadsIntoBinFolder(std::string_view path);

// True when `host` (an absolute path, followed through every link) lies inside `root`.
bool FollowsInside(const std::string& host, const std::string& root);

// True when `host` equals `root` or lies below it, compared lexically.
bool IsBelow(std::string_view host, std::string_view root);

// Whether a path's last component may hold the wildcards '*' and '?', as a search pattern's does.
enum class Wildcards { kRefused, kInLastComponent };

// Splits "C:\a\b" into its drive letter and its cleaned components; ERROR_SUCCESS or the Win32 error.
// Empty components and "." are dropped, ".." climbs (ERROR_ACCESS_DENIED above the root), trailing
// dots and blanks of a component are dropped as Win32 does. Wildcards are refused (ERROR_INVALID_NAME)
// but where `wildcards` allows them. A path of MAX_PATH characters or more is refused
// (ERROR_FILENAME_EXCED_RANGE) unless it is in the long form "\\?\C:\...", which only the host's own
// limits bound.
DWORD SplitWindowsPath(std::string_view path, Wildcards wildcards, char* letter,
                       std::vector<std::string>* components);

// True when `name` has the form of a Windows name: not empty, no \ / : * ? " < > | or control
// character, no trailing dot or blank. Every Windows name the platform makes of a host name has it.
bool HasWindowsNameForm(std::string_view name);

// True when Windows can hold `name` as one path component of its own: it has the form of a Windows
// name, is not "." or "..", and is not a reserved device name (CON, NUL, COM1, ...).
bool IsValidWindowsName(std::string_view name);

// What HostToWindowsPath makes of a link that is the path's last name.
enum class LastLink {
  kKept,      // the link itself: what is done to the path is done to the link, never to its target
  kFollowed,  // its target (for a folder to put things in)
};

// The Windows path of a host path ("C:\Docs\a.txt"): the drive whose folder is the longest prefix of
// the absolute, canonical host path, and the Windows name of each name below it (host_names.h), so
// every name has one. The links in the folders above the last name are resolved; the last name is
// resolved too when it is "." or "..", or with LastLink::kFollowed. Trailing slashes are ignored.
// False with a message for a path outside every drive or a result of MAX_PATH characters or more.
bool HostToWindowsPath(const std::string& host, std::string* windows, std::string* error,
                       LastLink last_link = LastLink::kKept);

// The Windows path that `path` leads to once the links on the way are followed (the last name is kept,
// as every operation on it acts on a link itself): "C:\Docs\link\a.txt" -> "C:\EMBERIZE\a.txt" when
// C:\Docs\link leads to C:\EMBERIZE. ERROR_SUCCESS, or the Win32 error of ResolveWindowsPath (also
// for a drive root, which has no last name to keep).
DWORD FinalWindowsPath(std::string_view path, std::string* final_path);

// Case-insensitive comparison of two names or paths, the way the system compares paths: ASCII letters
// ignore their case, other bytes compare as they are. FoldCase gives the form that compares equal
// exactly when the texts do, for hashing.
std::string FoldCase(std::string_view text);
// The text with its ASCII letters in upper case, as the system upper-cases paths and names.
std::string UpperCase(std::string_view text);
// One character under the same rules.
char FoldCase(char c);
char UpperCase(char c);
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
