/*
 * Builds the bin listing by loading each fixed drive's index file as alternating original-path and
 * stored-path lines. StoredItemsExist tells which stored items remain, and the first pair for each
 * stored path is kept. The listing owns the loaded text in indexes, and its pairs are views into
 * that text, valid only while the listing lives unchanged. The copying overload turns the views
 * into owned strings. The record helpers set the two paths, then fill the name, type, icon and
 * size from the shell and the disk.
 */
#include "store/bin_listing.h"

#include <unordered_set>

#include "platform/files/file_attributes.h"
#include "platform/shell/image_list.h"
#include "platform/files/name_table.h"
#include "platform/files/paths.h"
#include "platform/shell/shell_file_info.h"
#include "store/bin_folders.h"
#include "store/index_file.h"

namespace emberbox::store {

namespace {

// This is the longest line kept. Longer lines are dropped here, before MakeShredItem could refuse
// them.
constexpr size_t kLongestPath = 259;

}  // namespace

void ListBinPairs(BinListing* listing, const BinFolderLookup& lookup) {
  listing->indexes.clear();
  listing->pairs.clear();
  // The stored paths listed so far (ignoring case).
  platform::NameTable seen;
  for (char drive : GetFixedDrives()) {
    // An entry is added even when loading fails, so indexes holds one entry per fixed drive, in
    // drive order.
    IndexLines& index = listing->indexes.emplace_back();
    if (!LoadIndexLines(IndexFilePath(drive), &index)) continue;
    const std::vector<std::string_view>& lines = index.lines;
    std::vector<std::string_view> stored;
    stored.reserve(lines.size() / 2);
    for (size_t i = 0; i + 1 < lines.size(); i += 2) stored.push_back(lines[i + 1]);
    FolderNameLookup in_folder;
    if (lookup) {
      // The wrapper copies this drive's letter and refers to lookup, which outlives the
      // StoredItemsExist call.
      in_folder = [&lookup, drive](const std::vector<std::string_view>& names, std::vector<bool>* found) {
        return lookup(drive, names, found);
      };
    }
    const std::vector<bool> exists = StoredItemsExist(BinFolderPath(drive), stored, in_folder);
    listing->pairs.reserve(listing->pairs.size() + stored.size());
    seen.Reserve(seen.size() + stored.size());
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
      // A line that does not fit a record's field cannot be listed.
      if (lines[i].size() > kLongestPath || lines[i + 1].size() > kLongestPath) continue;
      // Existence is tested before AddNew, so a vanished item does not claim its stored path. A
      // later live pair with the same path can still be listed.
      if (!exists[i / 2] || !seen.AddNew(lines[i + 1])) continue;
      listing->pairs.push_back({lines[i], lines[i + 1]});
    }
  }
}

std::vector<BinPair> ListBinPairs() {
  BinListing listing;
  ListBinPairs(&listing);
  std::vector<BinPair> pairs;
  pairs.reserve(listing.pairs.size());
  for (const BinPairView& pair : listing.pairs) {
    pairs.push_back({std::string(pair.original_path), std::string(pair.stored_path)});
  }
  return pairs;
}

bool MakeShredItem(const BinPair& pair, TShredItem* item) {
  ClearShredItem(item);
  item->Size = -1;
  item->IconIndex = 0;
  // Size -1 and icon 0 stand until FillShredItem runs. If the original path does not fit, && skips
  // the stored path, leaving StoredPath as ClearShredItem left it.
  return SetShredField(item->OriginalPath, pair.original_path) && SetShredField(item->StoredPath, pair.stored_path);
}

ItemLook LookOfItem(const char* path, DWORD attributes) {
  SHFILEINFOA info{};
  SHGetFileInfoA(path, attributes, &info, sizeof info, SHGFI_TYPENAME | SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON);
  // Only the type name and icon index are kept. The icon handle that SHGFI_ICON returns is
  // destroyed at once.
  if (info.hIcon) DestroyIcon(info.hIcon);
  return {info.szTypeName, info.iIcon};
}

void FillShredItem(TShredItem* item) {
  // An item that vanished is judged by its name alone.
  DWORD attributes = GetFileAttributesA(item->StoredPath);
  // With SHGFI_USEFILEATTRIBUTES the shell judges by these attributes, so a missing item is
  // treated as a plain file.
  if (attributes == INVALID_FILE_ATTRIBUTES) attributes = FILE_ATTRIBUTE_NORMAL;
  const ItemLook look = LookOfItem(item->StoredPath, attributes);
  SetShredField(item->DisplayName, DisplayNameOf(item->OriginalPath));
  SetShredField(item->TypeName, look.type_name);
  item->IconIndex = look.icon_index;
  // GetStoredItemSize's result is cut to its low 32 bits and stored as signed.
  item->Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(GetStoredItemSize(item->StoredPath)));
}

}  // namespace emberbox::store
