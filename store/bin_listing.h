// The listing of the bin: every live pair of every fixed drive's index file, in drive order and then
// file order, each stored path (compared ignoring case) listed once, at its first pair.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/bin_folders.h"
#include "store/index_file.h"
#include "store/shred_item.h"

namespace emberbox::store {

struct BinPair {
  std::string original_path;
  std::string stored_path;
};

// The pairs the bin lists now. Drives whose index file cannot be read contribute nothing; pairs whose
// stored item is gone, that repeat a stored path already listed, or whose lines do not fit a record
// field (259 characters at most) are left out.
std::vector<BinPair> ListBinPairs();

// The same pairs as views into the index files' text, which the listing holds: no copy per pair.
struct BinPairView {
  std::string_view original_path;
  std::string_view stored_path;
};
struct BinListing {
  std::vector<IndexLines> indexes;
  std::vector<BinPairView> pairs;
};
// `lookup`, when given, stands for the read of drive `drive`'s bin folder (see StoredItemsExist).
using BinFolderLookup =
    std::function<bool(char drive, const std::vector<std::string_view>& names, std::vector<bool>* found)>;
void ListBinPairs(BinListing* listing, const BinFolderLookup& lookup = nullptr);

// What the shell shows of an item: its type name and its icon's index in the system image list, judged
// by its name and attributes alone (`attributes` FILE_ATTRIBUTE_DIRECTORY for a folder).
struct ItemLook {
  std::string type_name;
  int icon_index = 0;
};
ItemLook LookOfItem(const char* path, DWORD attributes);

// Fills the rest of a record from its paths as the listing hands it out: DisplayName from the
// original path, TypeName and IconIndex from the shell's look of the stored item, Size from the
// stored item's size (low 32 bits; -1 for a folder or a vanished item).
void FillShredItem(TShredItem* item);

// A record with its two paths set and its other text fields zero. False when a path does not fit.
bool MakeShredItem(const BinPair& pair, TShredItem* item);

}  // namespace emberbox::store
