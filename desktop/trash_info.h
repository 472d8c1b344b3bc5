// The FreeDesktop trash's own files, read and edited as text: an item's ".trashinfo" and a trash's
// "directorysizes". Both come from other programs and are read as outside data: anything that is not
// plainly what the format allows is refused rather than guessed at.
//
// A ".trashinfo" is a key file whose first group is "[Trash Info]", holding
//     Path=/home/ada/My%20Notes.txt        (percent-encoded; relative to the top folder of a drive's trash)
//     DeletionDate=2026-03-04T05:06:08     (local time, no time zone)
// Blank lines and lines starting with '#' are ignored, blanks around '=' too, and a CR before each line
// break. Keys of other groups and other keys are ignored. Each of the two keys appears once.
//
// "directorysizes" has one line a trashed folder: its size in bytes, the modification time of its
// ".trashinfo" and its percent-encoded name in the trash, separated by single blanks.
//
// Where a Path leads follows the trash's rules: a relative Path is relative to the folder that holds
// the trash (the top folder of its drive for TOP/.Trash/UID and TOP/.Trash-UID, $XDG_DATA_HOME for the
// home trash), and an absolute one belongs in the home trash. A drive's trash, which may have come on
// a stick from another machine, never names a place outside its drive.
//
// ReadTrashFile reads from the disk; the rest are pure functions. All are thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace emberbox::desktop {

struct TrashDate {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct TrashInfo {
  std::string path;  // decoded; absolute, or relative without "." or ".." components
  TrashDate deleted;
};

// Reads a ".trashinfo". False with a short reason ("no Path key", ...) when it is not a valid one.
bool ParseTrashInfo(std::string_view text, TrashInfo* info, std::string* error);

// Where a trashed item was, as a host path without a trailing '/'. `trash_base` is the folder a
// relative `path` (as ParseTrashInfo gives it) is relative to: the drive's top folder, or the folder
// that holds the home trash. `drive_trash` is true for a drive's trash, whose absolute Path is taken
// only when it lies within `trash_base`. False with a short reason when the Path may not be followed.
bool TrashOriginalPath(std::string_view path, std::string_view trash_base, bool drive_trash, std::string* original,
                       std::string* error);

// Reads a trash file that another program wrote (a ".trashinfo", "directorysizes") without trusting
// what is there: it is opened without following a link and without waiting (a FIFO or a device never
// holds the reader up), and read only when the open file is a regular file of at most `limit` bytes.
// False with a short reason ("it is a FIFO, not a file", "it is larger than 65536 bytes", the system's
// reason) otherwise; `text` is then empty.
bool ReadTrashFile(const std::string& host, size_t limit, std::string* text, std::string* error);

// Decodes %XX escapes. False for a broken escape or a NUL byte, escaped or not.
bool DecodeTrashPath(std::string_view encoded, std::string* decoded);

// The text of "directorysizes" without the lines of trashed item `name` (a name in the trash, not
// encoded). Every other line is kept byte for byte; `removed` tells whether any line went.
std::string RemoveDirectorySize(std::string_view text, std::string_view name, bool* removed);

}  // namespace emberbox::desktop
