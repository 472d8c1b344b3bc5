// Where the explorer's windows get their items: the desktop folder, My Computer's drives, a drive's
// folders and the bin.
//
// The bin is listed from its records (view/bin_rows.h) until the bin's own folder view is hosted in
// a browser window; ListBin is the one place that knows.
#pragma once

#include <string>
#include <vector>

#include "explorer/shell_item.h"

namespace emberbox::explorer {

// The desktop folder's items (shell_desktop.h): the registered namespace classes with their current
// icons (the bin's empty or full), then the Desktop folder's files.
std::vector<ShellItem> ListDesktop();

// My Computer: the drives of the drive table.
std::vector<ShellItem> ListDrives();

// The folders, then the files, of Windows folder `path`, by name ignoring case; false with a message
// when it cannot be read.
bool ListFolder(const std::string& path, std::vector<ShellItem>* items, std::string* error);

// The bin's items, with its columns (name, original location, date deleted, type, size).
std::vector<ShellItem> ListBin();
std::vector<std::string> FolderColumns();
std::vector<std::string> BinColumns();

// True for the bin's desktop item.
bool IsBin(const ShellItem& item);

}  // namespace emberbox::explorer
