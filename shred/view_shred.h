// The bin view's two shred commands, over the stored paths the view's list carries: the selected
// items, or every listed item. Neither asks anything itself: the one question is the shred run's.
#pragma once

#include <string>
#include <vector>

#include "store/shred_item.h"

namespace emberbox::shred {

// The stored path of a listed item's record: its 260-byte field trimmed of blanks and control
// characters (the NULs that fill it included).
std::string TrimmedStoredPath(const store::TShredItem& item);

// Shreds `stored_paths` (items inside bin folders) through the shred run, from the bin and with the
// settings' options. Nothing happens for an empty list.
void ShredStoredItems(std::vector<std::string> stored_paths);

}  // namespace emberbox::shred
