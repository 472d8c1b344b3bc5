// Finding files: FindFirstFileA, FindNextFileA and FindClose.
//
// The last component of the searched path may hold the wildcards * and ? (matched ignoring case, with
// "*.*" matching every name and "name.*" matching "name" too); without wildcards the search finds
// that one entry under its name on disk. A folder other than a drive's root also yields "." and "..",
// as NTFS does. The folder is read once, at FindFirstFileA; entries whose host names Windows cannot
// hold are not reported. Sizes are 64-bit, times are the three file times.
#pragma once

#include "platform/windef.h"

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

// True when `name` matches the Windows wildcard `pattern`, ignoring case.
bool MatchesWildcard(const char* pattern, const char* name);

}  // namespace emberbox::platform
