// The bin folders read in one pass each: every entry's kind, size and time, found by its stored path
// without a lookup of its own, and the shell's look of an item (type name, icon) asked once per kind of
// item (its extension, and whether it is a folder). Listing a bin of many items this way costs one
// read of each folder instead of several lookups per item.
//
// What it tells is what the folders held when it was made; an item that arrived since, or that lies
// outside the bin folders, is not Known and is looked up on its own by the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files/find_file.h"
#include "platform/files/paths.h"
#include "store/bin_listing.h"

namespace emberbox::store {

class BinFolderEntries {
 public:
  // Reads the bin folder of every fixed drive.
  BinFolderEntries();
  BinFolderEntries(const BinFolderEntries&) = delete;
  BinFolderEntries& operator=(const BinFolderEntries&) = delete;

  // Tells for each of `names` whether drive `drive`'s bin folder held an entry of that name (ignoring
  // case) when it was read; false when it was not read. The lookup ListBinPairs takes.
  bool Find(char drive, const std::vector<std::string_view>& names, std::vector<bool>* found) const;
  BinFolderLookup Lookup() const;

  // The entry `stored` names right inside a bin folder, as read; null for any other path, or for one
  // that was not there.
  const platform::FolderEntry* Known(std::string_view stored) const;

  // The shell's look of the item at `path` (LookOfItem), asked once per kind of item.
  const ItemLook& LookOf(std::string_view path, bool folder);

 private:
  struct Folder {
    char drive = 0;
    bool read = false;
    std::string path;  // "c:\EMBERIZE\"
    std::vector<platform::FolderEntry> entries;
    // The entries by name ignoring case, the first of names equal so kept: an open-addressing table of
    // entry numbers + 1 (0: empty), a power of two in size, at most half full. One array, no node per
    // entry: a listing looks up every item.
    std::vector<std::uint32_t> slots;

    void Index();
    const platform::FolderEntry* Entry(std::string_view name) const;
  };
  std::vector<Folder> folders_;
  std::unordered_map<std::string, ItemLook> looks_;
};

// Fills the rest of a record from its paths as FillShredItem does, taking what `entries` read of the
// stored item instead of looking it up again.
void FillShredItem(TShredItem* item, BinFolderEntries& entries);

}  // namespace emberbox::store
