// Dropping into a folder of a drive: what a browser window showing a drive's folder, and a folder item
// in any window, do with a drop. The items are moved there through the shell's file operation
// (SHFileOperationA), or copied when the drop is a copy (Ctrl held, as in every file manager), with the
// operation's own questions (a file in the way) and error messages.
//
// A drag of this process (the bin's view) carries its data object: its file list and name mapping are
// read as a Windows folder reads them, so each item arrives under the name it had before it was sent.
// Files from anywhere else come as text/uri-list of host files and keep their names. Nothing is ever
// moved into a bin folder, and an item dropped where it already lies is left alone.
#pragma once

#include <string>
#include <vector>

class QMimeData;

namespace emberbox::explorer {

enum class DropMode { kMove, kCopy };

// True when `folder` (a Windows folder path) may take `data`: it carries files, and the folder is no bin
// folder.
bool AcceptsFolderDrop(const std::string& folder, const QMimeData& data);

// Moves or copies what `data` carries into `folder`. Items that cannot be dropped (a host file outside
// every drive) are left out, each with a line in `errors`. False when nothing was handed to the file
// operation or it failed at once.
bool DropIntoFolder(const std::string& folder, const QMimeData& data, DropMode mode, std::vector<std::string>* errors);

}  // namespace emberbox::explorer
