// File attributes and the simple file-system calls: attributes, folders, deleting a file.
//
// Read-only is the absence of the owner's write permission on a file (as Wine keeps it); hidden,
// system and archive, and read-only on a folder, live in the extended attribute
// "user.emberbox.attributes". A symbolic link reports FILE_ATTRIBUTE_REPARSE_POINT (plus
// FILE_ATTRIBUTE_DIRECTORY when it points at a folder) and is never followed. A fifo, socket or device
// reports FILE_ATTRIBUTE_REPARSE_POINT alone: it has no content that a file call could open.
//
// The platform enforces Win32's rules itself, so they hold for root as well: a read-only file cannot
// be opened for writing or deleted.
#pragma once

#include "platform/base/windef.h"

// The attributes of a file or folder; INVALID_FILE_ATTRIBUTES with the last error when it is missing
// or the path is bad. FILE_ATTRIBUTE_NORMAL stands alone when no other attribute is set.
DWORD GetFileAttributesA(LPCSTR path);

// Replaces the settable attributes (read-only, hidden, system, archive, temporary) with `attributes`;
// FILE_ATTRIBUTE_NORMAL clears them all, the folder bit is ignored. Hidden also lists the entry's name
// in its folder's ".hidden" file, and clearing it takes the name out (hidden_list.h), so that the
// desktop's file managers hide what Windows would; a folder that cannot be written keeps its list.
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);

// Creates one folder; its parent must exist. ERROR_ALREADY_EXISTS when the name is taken.
// The security attributes must be null.
BOOL CreateDirectoryA(LPCSTR path, void* security_attributes);

// Removes an empty folder.
BOOL RemoveDirectoryA(LPCSTR path);

// Deletes a file (a link: the link itself). ERROR_ACCESS_DENIED for a folder or a read-only file,
// ERROR_SHARING_VIOLATION while another open denies deleting.
BOOL DeleteFileA(LPCSTR path);

// The short (8.3) form of an existing path (a Windows path, or an absolute host path). There are no
// 8.3 names here, so it answers as Windows does on a volume without them: the path as it was given.
// Returns its length without the NUL; when `size` is too small, the size needed with the NUL and
// nothing is copied. 0 with the last error for a missing path.
DWORD GetShortPathNameA(LPCSTR long_path, LPSTR short_path, DWORD size);

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// Renames a file or folder within its drive (never a copy: ERROR_NOT_SAME_DEVICE across file
// systems). An existing file target is replaced only with MOVEFILE_REPLACE_EXISTING, atomically; with
// MOVEFILE_WRITE_THROUGH the rename is on the disk when the call returns.
BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags);
