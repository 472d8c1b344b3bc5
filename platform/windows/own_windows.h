// Inside the platform: the windows of this process. Its table of windows, the registry files and the
// socket that publish them to the machine, the one serving thread that hands other processes' messages
// to their procedures, and the lock under which every procedure of the process runs.
//
// The serving thread starts with the process's first window. A forked child has none of its parent's
// windows and no serving thread; a process that exits normally removes its registry entries.
// Thread-safe: the table has its own lock, never held while a procedure runs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows/window_transport.h"
#include "platform/windows/windows.h"

namespace emberbox::platform::windows {

// This process's id, as its windows' ids carry it.
pid_t OwnProcessId();

// The procedure of window `id` of this process; null when the process has no such window.
std::shared_ptr<const WindowProcedure> OwnProcedure(std::uint64_t id);

// Calls a procedure of this process with a message, under the process's procedure lock.
LRESULT Dispatch(const WindowProcedure& procedure, std::uint64_t id, UINT message, WPARAM wparam, LPARAM lparam);

// This process's windows published in `folder`, in the order of their ids.
std::vector<WindowEntry> OwnWindows(const std::string& folder);

// Window `id` of this process; false when there is none.
bool LookUpOwnWindow(std::uint64_t id, WindowEntry* entry);

// This process's windows in `folder` that listen for shell changes, with their procedures.
using WindowProcedures = std::vector<std::pair<std::uint64_t, std::shared_ptr<const WindowProcedure>>>;
WindowProcedures OwnShellChangeListeners(const std::string& folder);

}  // namespace emberbox::platform::windows
