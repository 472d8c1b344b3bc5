// Finding files: FindFirstFileA, FindNextFileA and FindClose.
//
// The last component of the searched path may hold the wildcards * and ? (matched ignoring case, with
// "*.*" matching every name and "name.*" matching "name" too); without wildcards the search finds
// that one entry under its name on disk. A folder other than a drive's root also yields "." and "..",
// as NTFS does. The folder is read once, at FindFirstFileA. Every entry is reported under its Windows
// name (host_names.h), and patterns match that name; but an entry whose Windows name does not fit
// cFileName (MAX_PATH bytes or more, which a long host name with many mapped characters can reach) is
// not reported, by the find nor by the folder reads below. Sizes are 64-bit, times are the three file
// times.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/windef.h"

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};

// A find handle for the first entry found, or INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (nothing
// matches), ERROR_PATH_NOT_FOUND (the folder is missing) or the path's own error.
HANDLE FindFirstFileA(LPCSTR path, WIN32_FIND_DATAA* data);

// The next entry; FALSE with ERROR_NO_MORE_FILES at the end.
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);

BOOL FindClose(HANDLE find);

namespace emberbox::platform {

// The Windows names of the entries of `folder` ("C:\EMBERIZE"), without "." and "..", in no particular
// order (those that do not fit cFileName left out, as by the find): the folder is read once and its entries are not looked at, which makes this the
// cheap way to learn which of many names exist. The platform keeps the names it read (kept exact as
// the folder changes), so later reads and lookups of new names in it by this process cost no further
// pass over the folder. False with the Win32 error (GetLastError) when the folder is missing or cannot
// be read.
bool ReadFolderNames(std::string_view folder, std::vector<std::string>* names);

// The same names as ReadFolderNames, handed to `visit` one by one, without copies for the names that
// are their own Windows names. `visit` runs while the platform's folder index is held: it must not call
// the platform's file functions.
bool VisitFolderNames(std::string_view folder, const std::function<void(std::string_view)>& visit);

// For each of `names` (plain Windows names), whether `folder` holds an entry of that name, ignoring case,
// all seen at one moment (a name without the form of a Windows name, or too long for the find, is
// never found); kept as ReadFolderNames keeps them. False with the
// Win32 error when the folder is missing or cannot be read.
bool FindFolderNames(std::string_view folder, const std::vector<std::string_view>& names, std::vector<bool>* found);

// What the cheap folder read tells of one entry: its kind, size and last-write time, from one stat of
// the entry itself (a link is not followed, but a link to a folder counts as a folder, as
// FindFirstFileA says). Windows attributes are not read.
struct FolderEntry {
  std::string name;        // its Windows name
  bool is_folder = false;  // a folder, or a link to one
  std::uint64_t size = 0;  // 0 for folders and links
  FILETIME last_write{};
};

// The entries of `folder` as ReadFolderNames finds them, each with its FolderEntry: one pass over the
// folder and one stat per entry (a large folder's stats shared with a second thread). Entries that
// vanish during the read are left out. False with the
// Win32 error (GetLastError) when the folder is missing or cannot be read.
bool ReadFolderEntries(std::string_view folder, std::vector<FolderEntry>* entries);

// True when `name` matches the Windows wildcard `pattern`, ignoring case.
bool MatchesWildcard(const char* pattern, const char* name);

}  // namespace emberbox::platform
