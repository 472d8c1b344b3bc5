// Inside the platform: the windows of every process of the machine as the window registry folder lists
// them, this process's own taken from its own table (own_windows.h). A window of another process is
// live while its process serves its socket; the entries of processes that died are removed by
// whoever comes across them.
//
// Thread-safe: the folder is only read, and entries are removed only once their process is dead.
#pragma once

#include <string>
#include <vector>

#include "platform/windows/window_transport.h"

namespace emberbox::platform::windows {

// Every live window of the machine at `folder`, in the order of their ids. The entries of processes
// that died are removed on the way: their window files, and their sockets.
std::vector<WindowEntry> LiveWindows(const std::string& folder);

// The class name and title of one window of any process of the machine; false when it does not exist.
bool LookUpWindow(HWND window, WindowEntry* entry);

}  // namespace emberbox::platform::windows
