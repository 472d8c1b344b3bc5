// WinHelpA: shows a help file. Here the file is handed to the desktop's viewer for its kind of file
// (xdg-open, or the program EMBERBOX_HELP_VIEWER names), which runs on its own; the call does not wait
// for it. A help file that is not there is reported to the person in a message box, as the help
// program reports it, and nothing is started.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_COMMAND = 0x0102;

inline constexpr char kHelpMissingCaption[] = "Help";

// `help_file` is a Windows path. TRUE when the viewer was started; FALSE, after the message box, when
// the file is missing, or when no viewer could be started. HELP_QUIT does nothing and answers TRUE.
// `data` (a topic macro or context number) is not passed on: the viewer shows the whole file.
BOOL WinHelpA(HWND owner, LPCSTR help_file, UINT command, std::uintptr_t data);
