// A browser window shown on its own, without the desktop: the bin's (emberbox-explorer --bin) or a
// folder's (--folder). There is one window of a place on the machine: a second request finds the
// first through the window library's machine-wide windows (windows.h), in whichever explorer process
// shows it, and brings it to the front instead. Finding and opening are one step for every process of
// the machine (a named mutex), so two starts at the same moment still make one window.
#pragma once

#include <optional>
#include <string>

#include "explorer/browser_window.h"
#include "explorer/shell_item.h"

namespace emberbox::explorer {

// The bin's desktop item (its name and current icon); none when the bin is not on the desktop.
std::optional<ShellItem> FindBinItem();

// The browser window of the machine, in any process, that shows `location`: class CabinetWClass, its
// title exactly BrowserWindow::TitleOf(location). Null when there is none.
HWND FindBrowserWindow(const BrowserWindow::Location& location);

// What OpenAlone did.
struct Opened {
  enum class Kind { kNew, kRaised } kind = Kind::kNew;
  BrowserWindow* window = nullptr;  // the new window (kNew), shown and deleting itself when closed
};

// Brings the window of the machine that shows `location` to the front, or, when there is none (or it
// does not answer), opens a new browser window on it in this process.
Opened OpenAlone(const BrowserWindow::Location& location);

// The bin's location as its desktop item names it; none, with the reason, when the bin is not on the
// desktop. A Windows folder path's location; none, with the reason, when `host_path` is no folder of
// a drive.
std::optional<BrowserWindow::Location> BinLocation(std::string* error);
std::optional<BrowserWindow::Location> FolderLocation(const std::string& host_path, std::string* error);

}  // namespace emberbox::explorer
