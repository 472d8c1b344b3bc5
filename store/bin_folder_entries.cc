/*
 * Reads each fixed drive's bin folder once, at construction, and indexes its entries by name
 * (ignoring case) in an open-addressing table. Find, Known and FillShredItem then answer from that
 * snapshot. The lambda that Lookup returns captures this, so the object must outlive it. LookOf
 * keeps in looks_ the shell's type name and icon for each kind of item. A folder that could not be
 * read keeps read false and an empty table.
 */
#include "store/bin_folder_entries.h"

#include "store/bin_folders.h"

namespace emberbox::store {

BinFolderEntries::BinFolderEntries() {
  for (char drive : GetFixedDrives()) {
    Folder& folder = folders_.emplace_back();
    folder.drive = drive;
    folder.path = BinFolderPath(drive) + "\\";
    // A failed read still leaves a Folder for the drive. Its read stays false and it has no slots,
    // so Find reports false for that drive and Entry returns null.
    if (!(folder.read = platform::ReadFolderEntries(BinFolderPath(drive), &folder.entries))) continue;
    folder.Index();
  }
}

void BinFolderEntries::Folder::Index() {
  // The table starts at 16 slots and doubles until it holds at least twice the entry count, so it
  // is at most half full. For 20 entries it goes 16, 32, 64.
  size_t size = 16;
  while (size < 2 * entries.size()) size *= 2;
  slots.assign(size, 0);
  const size_t mask = size - 1;
  for (size_t i = 0; i < entries.size(); ++i) {
    // This is linear probing from the masked hash. A name equal to one already placed (ignoring
    // case) is not added, so the first of several equal names is the one found.
    for (size_t at = platform::IgnoreCaseHash()(entries[i].name) & mask;; at = (at + 1) & mask) {
      if (slots[at] == 0) {
        // Each slot holds the entry number plus one, so 0 can mark an empty slot.
        slots[at] = static_cast<std::uint32_t>(i + 1);
        break;
      }
      if (platform::EqualsIgnoreCase(entries[slots[at] - 1].name, entries[i].name)) break;
    }
  }
}

const platform::FolderEntry* BinFolderEntries::Folder::Entry(std::string_view name) const {
  if (slots.empty()) return nullptr;
  const size_t mask = slots.size() - 1;
  // Probing stops at the first empty slot. The table is at most half full, so one always exists
  // and the loop ends.
  for (size_t at = platform::IgnoreCaseHash()(name) & mask; slots[at] != 0; at = (at + 1) & mask) {
    const platform::FolderEntry& entry = entries[slots[at] - 1];
    if (platform::EqualsIgnoreCase(entry.name, name)) return &entry;
  }
  return nullptr;
}

bool BinFolderEntries::Find(char drive, const std::vector<std::string_view>& names, std::vector<bool>* found) const {
  for (const Folder& folder : folders_) {
    if (folder.drive != drive) continue;
    // The first folder with this drive letter decides. An unread folder returns false, and
    // StoredItemsExist then tests each item on the disk.
    if (!folder.read) return false;
    found->assign(names.size(), false);
    for (size_t i = 0; i < names.size(); ++i) (*found)[i] = folder.Entry(names[i]) != nullptr;
    return true;
  }
  return false;
}

BinFolderLookup BinFolderEntries::Lookup() const {
  return [this](char drive, const std::vector<std::string_view>& names, std::vector<bool>* found) {
    return Find(drive, names, found);
  };
}

const platform::FolderEntry* BinFolderEntries::Known(std::string_view stored) const {
  for (const Folder& folder : folders_) {
    // Only a path longer than the folder's prefix, and matching it ignoring case, is looked up.
    // The rest, such as "C1.doc" from "c:\EMBERIZE\C1.doc", must equal a whole entry name.
    if (stored.size() <= folder.path.size() || !platform::EqualsIgnoreCase(stored.substr(0, folder.path.size()), folder.path)) {
      continue;
    }
    return folder.Entry(stored.substr(folder.path.size()));
  }
  return nullptr;
}

const ItemLook& BinFolderEntries::LookOf(std::string_view path, bool folder) {
  // The shell judges an item by its name's extension and whether it is a folder.
  std::string_view name = DisplayNameOf(path);
  const size_t dot = name.find_last_of('.');
  // The key is the case-folded extension from the last dot, with "/" in front for a folder. A name
  // with no dot gives "" (or "/" for a folder).
  std::string key = (folder ? "/" : "") + platform::FoldCase(dot == std::string_view::npos ? "" : name.substr(dot));
  auto [it, added] = looks_.try_emplace(std::move(key));
  // Only the first item of each key asks the shell. Later items of the same kind reuse that
  // answer, whatever their own path.
  if (added) it->second = LookOfItem(std::string(path).c_str(), folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL);
  return it->second;
}

void FillShredItem(TShredItem* item, BinFolderEntries& entries) {
  const platform::FolderEntry* entry = entries.Known(item->StoredPath);
  // A stored path the snapshot does not hold is looked up item by item instead.
  if (!entry) return FillShredItem(item);
  const ItemLook& look = entries.LookOf(item->StoredPath, entry->is_folder);
  SetShredField(item->DisplayName, DisplayNameOf(item->OriginalPath));
  SetShredField(item->TypeName, look.type_name);
  item->IconIndex = look.icon_index;
  // The size is the entry's low 32 bits read as signed: a 5 GiB file (5368709120 bytes) gives
  // 1073741824. A folder gets -1.
  item->Size = entry->is_folder ? -1 : static_cast<std::int32_t>(static_cast<std::uint32_t>(entry->size));
}

}  // namespace emberbox::store
