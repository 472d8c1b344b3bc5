// The windows of a Qt process serve other processes' messages from the Qt event loop: their
// procedures run on the thread of the loop, where widgets may be touched.
//
// ServeWindowsFromQt is called once, before the process's first window; CreateQtWindow makes a
// top-level window (windows.h) and watches the sockets that publish it with QSocketNotifiers.
#pragma once

#include <string>

#include "platform/windows/windows.h"

namespace emberbox::platform::ui::qt {

// False when the process already serves its windows from a thread of its own.
bool ServeWindowsFromQt();

HWND CreateQtWindow(std::string class_name, std::string title, WindowProcedure procedure);

}  // namespace emberbox::platform::ui::qt
