// What the desktop and the browser windows share: each is a top-level window of the machine
// (windows.h) that the bin icon's refresh reaches, from this process or any other, and answers by
// listing its items again; that another explorer asks to come to the front (kBringToFrontMessage)
// instead of opening a second window on the same place; and that WM_CLOSE closes, as its close button
// does.
#pragma once

#include <functional>
#include <string>

#include "platform/windows/windows.h"

class QObject;

namespace emberbox::explorer {

// The shell's refresh commands (WM_COMMAND), as the bin icon's update sends them.
inline constexpr WPARAM kRefreshDesktopCommand = 41061;
inline constexpr WPARAM kRefreshViewsCommand = 41504;
// Asks an explorer's window to come to the front; answered with 1 by every window CreateShellWindow
// makes (a widget shown normal, raised and activated once the loop gets to it).
inline constexpr UINT kBringToFrontMessage = WM_USER + 0x45;

// Makes the window `class_name` / `title`, listening for shell changes, whose procedure calls
// `refresh` (later, from the event loop, once for a burst) on a refresh command, a setting change or
// a shell change notification. Null when the window cannot be made.
// `owner` is the widget that shows the window (raised on kBringToFrontMessage, closed on WM_CLOSE): a
// refresh, a raise or a close still due when it goes is dropped.
HWND CreateShellWindow(QObject& owner, const std::string& class_name, const std::string& title,
                       std::function<void()> refresh);

}  // namespace emberbox::explorer
