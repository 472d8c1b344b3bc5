// Shredding the whole bin: everything that lies in the bin folders of all fixed drives, listed in an
// index file or not.
#pragma once

#include <string>
#include <vector>

#include "shred/shred_run.h"

namespace emberbox::shred {

// Every entry of every fixed drive's bin folder, drive by drive, but the folder's own files (the index,
// desktop.ini and their interrupted rewrites, see store::IsBinFolderFile):
// "c:\EMBERIZE\C1.doc" and the like, files and folders alike.
std::vector<std::string> BinEntries();

// Runs the shred run over BinEntries() with the host's options (null: the settings decide). The one
// question is the run's own. Always true.
bool ShredAllItems(const TShredOptions* options);

}  // namespace emberbox::shred
