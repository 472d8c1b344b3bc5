// Items of the desktop's trash (the FreeDesktop trash of the home folder and of the top folder of each
// mounted drive) moved into the bin of their first drive, each recorded with the place it was trashed
// from and its date of deletion (intake/import_to_bin.h), so that the bin restores it there or shreds
// it. The trash's own files are kept consistent: an item's ".trashinfo" goes once the item has moved,
// and so does its "directorysizes" line.
//
// The trashes are $XDG_DATA_HOME/Trash, and on each mounted drive (the mount table, or the file
// $EMBERBOX_MOUNTS in its form) "TOP/.Trash/UID" (only when .Trash is a real folder with the sticky bit)
// and "TOP/.Trash-UID", each a real folder of this user's. An item is renamed into the bin, never
// copied: one whose bin lies on another file system, whose original place is on no drive or on a drive
// without a bin, or whose ".trashinfo" is missing, broken or no plain file stays in the trash.
//
// Runs on the caller's thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace emberbox::desktop {

// What the import tells as it goes: an item imported (its original path), or one left in the trash, a
// step done only in part, or a wanted item not found (a sentence naming the item and why).
enum class TrashEvent { kImported, kLeft, kPartly, kNotInTrash };
using TrashListener = std::function<void(TrashEvent event, const std::string& text)>;

struct TrashImportCounts {
  size_t imported = 0;
  size_t left = 0;        // items chosen that stayed in the trash
  size_t not_found = 0;   // wanted items that are in no trash
};

// Imports the items of every trash, or only those `wanted` names: by their name in the trash (as
// trash-list shows it) or by their original path (relative to the working folder). `tell` hears each
// event in the order it happens.
TrashImportCounts ImportTrash(const std::vector<std::string>& wanted, const TrashListener& tell);

}  // namespace emberbox::desktop
