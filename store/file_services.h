// The file tests the bin's logic builds on the platform's file services.
#pragma once

#include <string>

#include "platform/base/windef.h"

namespace emberbox::store {

// True when FindFirstFileA finds `path`, the entry is not a folder, and its last-write time converts
// to local time and then to an MS-DOS date and time (so files dated before 1980 or after 2107 are not
// seen).
bool IsExistingFile(LPCSTR path);

// The shell's move and delete of one item, as the bin asks for them: FO_MOVE or FO_DELETE of a one-path
// list, FOF_SILENT | FOF_NOCONFIRMATION, no owner window, the shell's own error messages shown. True
// when the item was handled.
bool ShellMove(const std::string& from, const std::string& to);
bool ShellDelete(const std::string& path);

// How a move into a bin folder under a fresh stored name ended.
enum class NewNameMove { kMoved, kNameTaken, kFailed };

// The shell's move of one item to `to`, a new name in an existing folder, as ShellMove does it but
// with FOF_NEWNAMEONLY: an entry that already has that exact name is never replaced (kNameTaken, not
// reported: the caller picks another name), and the folder is not read for entries equal to the name
// ignoring case. Other failures show the shell's message (kFailed).
NewNameMove ShellMoveToNewName(const std::string& from, const std::string& to);

// The same two for a file the caller holds open as `file` (with DELETE access) at `from` / `path`: the
// open file itself is moved or deleted (platform::MoveOpenFile, DeleteOpenFile), so its name is not
// resolved and its sharing not asked again; a failure shows the message the shell shows for it.
NewNameMove MoveOpenToNewName(HANDLE file, const std::string& from, const std::string& to);
bool DeleteOpen(HANDLE file, const std::string& path);

}  // namespace emberbox::store
