// Reading dropped data: the paths of a data object's file list (CF_HDROP) and, when the source has
// one, the names the items are known by (the name mapping, as items dragged out of a recycle bin carry
// it), and the clipboard formats this module registers when it loads.
//
// The mapping is read in its wide form "FileNameMapW" on platform kind 3, else in its ANSI form
// "FileNameMap", and no further than (number of paths) x 260 characters. Every medium taken from the
// data object is released before ReadTransferData returns.
#pragma once

#include <string>
#include <vector>

#include "platform/com/data_object.h"

namespace emberbox::intake {

// Registers "FileName", "FileNameMapW" and "FileNameMap" and keeps their ids for the life of the
// process. Run when the module loads; running it again changes nothing.
void RegisterTransferFormats();

// The kept ids; 0 before RegisterTransferFormats. Nothing reads or offers "FileName".
CLIPFORMAT FileNameFormat();
CLIPFORMAT FileNameMapWFormat();
CLIPFORMAT FileNameMapFormat();

// Appends the data object's dropped paths to `paths`, in drop order, each as the file list holds it,
// however long; nothing when the data object has no file list or an empty one. When it also offers a
// name mapping, sets `mapped` and appends to `names` the mapped name of each path (name i belongs to
// path i); otherwise `mapped` is cleared.
//
// Each name loses one double quote at its end. A mapping may hold fewer names than there are paths:
// the later paths then have none, and the caller records them under their physical paths, as it does
// for an empty name. A name that is no plain file name (one holding a backslash, a slash or a colon,
// or "." or "..") would point the item's record outside its folder and comes back empty; names beyond
// the number of paths are not taken.
void ReadTransferData(IDataObject* data_object, std::vector<std::string>* paths, std::vector<std::string>* names,
                      bool* mapped);

}  // namespace emberbox::intake
