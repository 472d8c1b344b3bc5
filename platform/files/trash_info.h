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
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace emberbox::platform {

struct TrashDate {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct TrashInfo {
  std::string path;  // decoded; absolute, or relative without "." or ".." components
  TrashDate deleted;
};

// Reads a ".trashinfo". False with a short reason ("no Path key", ...) when it is not a valid one.
bool ParseTrashInfo(std::string_view text, TrashInfo* info, std::string* error);

// Decodes %XX escapes. False for a broken escape or a NUL byte, escaped or not.
bool DecodeTrashPath(std::string_view encoded, std::string* decoded);

// The text of "directorysizes" without the lines of trashed item `name` (a name in the trash, not
// encoded). Every other line is kept byte for byte; `removed` tells whether any line went.
std::string RemoveDirectorySize(std::string_view text, std::string_view name, bool* removed);

}  // namespace emberbox::platform
