// Pictures of the explorer's windows and of every dialog of the system, for its documentation and for
// a look at them without a person clicking through: the desktop, a browser window of My Computer and
// one of the bin, the send question, the replace dialog, the progress window, a message box and a property sheet with a sample page, each
// written as a PNG file into a folder.
#pragma once

#include <string>

namespace emberbox::explorer {

// Writes the pictures into `folder` (made when missing); needs a QApplication and the Qt backend
// installed. False with a message when a file cannot be written.
bool WriteScreenshots(const std::string& folder, std::string* error);

// Shows, modally, a property sheet with one page of the explorer's own (a trackbar and a check box).
void ShowSamplePropertySheet();

}  // namespace emberbox::explorer
