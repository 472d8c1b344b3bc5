// The machine's drive table: which drive letters exist, the host folder behind each, and its type.
//
// The table comes from, in this order: the environment variable EMBERBOX_DRIVES (entries separated by
// ';'), the file "drives" in the machine folder, or the machine's own drives (drive_letters.h: C: is the
// user's home folder, fixed, and every mounted file system the user can reach has a letter from D: on
// that it keeps). The first two replace the automatic table whole. Their text has one drive an entry:
//
//     C: /home/ada fixed
//     D: /mnt/data disk/ removable
//
// a letter (A to Z, a colon may follow), an absolute host folder (it may hold blanks; a leading ~ is the
// home folder), and a type: fixed, removable, cdrom, remote or ramdisk. Blank entries and entries that
// start with # are ignored. Any other entry is an error that names where it stands; a table with an error
// yields no drives at all rather than fewer drives than the user configured.
//
// Thread-safe. The loaded table is cached and read again when its source changes: the automatic one
// whenever the kernel's mount table changes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/windef.h"

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// Bit i is set when drive 'A' + i exists. 0 with the last error ERROR_BAD_CONFIGURATION when the
// drive table cannot be read.
DWORD GetLogicalDrives();

// The type of the drive whose root is given ("c:\" or "C:"); DRIVE_NO_ROOT_DIR for anything else,
// for a letter that is not configured and for a drive whose host folder is missing.
UINT GetDriveTypeA(LPCSTR root_path_name);

namespace emberbox::platform {

struct Drive {
  char letter = 'C';    // upper case
  std::string folder;   // absolute host folder, canonical when it exists, no trailing slash but "/"
  UINT type = DRIVE_FIXED;
};

struct DriveTable {
  std::vector<Drive> drives;  // sorted by letter, each letter at most once
  std::string source;         // "EMBERBOX_DRIVES", the file's path, or "automatic"

  const Drive* Find(char letter) const;
};

// Parses table text. `separator` splits entries ('\n' for the file, ';' for the environment);
// `origin` names the source in error messages ("/x/drives line 3: ..."). False with a message on the
// first bad entry.
bool ParseDriveTable(std::string_view text, char separator, std::string_view origin,
                     std::vector<Drive>* drives, std::string* error);

// Reads the table from its source now, bypassing the cache.
bool LoadDriveTable(DriveTable* table, std::string* error);

// The current table, from the cache when its source has not changed. Null with a message when the
// table is bad.
std::shared_ptr<const DriveTable> CurrentDriveTable(std::string* error = nullptr);

// "fixed", "removable", ... for a DRIVE_* type; nullopt when the name is unknown.
const char* DriveTypeName(UINT type);
std::optional<UINT> DriveTypeFromName(std::string_view name);

}  // namespace emberbox::platform
