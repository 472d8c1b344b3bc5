// TShredItem, the record of one binned item, and the bin item ID that carries it.
//
// The record is flat and fixed (1048 bytes, little-endian integers, no pointers) because it is copied
// byte for byte into shell item IDs, which the shell may copy, compare and persist. The bin item ID is
// a one-element item ID list: cb = 1050, the record, and a 16-bit zero terminator (1052 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace emberbox::store {

struct TShredItem {
  char OriginalPath[260];  // where the item came from; NUL-terminated, rest zero
  char StoredPath[260];    // where it lies in the bin folder
  char DisplayName[260];   // the file-name part of OriginalPath
  char TypeName[260];      // the shell's type name of the stored item
  std::int32_t Size;       // low 32 bits of a file's size; -1 for a folder or a missing item
  std::int32_t IconIndex;  // the stored item's icon in the system image list
};

static_assert(sizeof(TShredItem) == 1048);
static_assert(offsetof(TShredItem, OriginalPath) == 0);
static_assert(offsetof(TShredItem, StoredPath) == 260);
static_assert(offsetof(TShredItem, DisplayName) == 520);
static_assert(offsetof(TShredItem, TypeName) == 780);
static_assert(offsetof(TShredItem, Size) == 1040);
static_assert(offsetof(TShredItem, IconIndex) == 1044);

inline constexpr std::uint16_t kBinItemIdCb = 2 + sizeof(TShredItem);  // 1050
inline constexpr std::size_t kBinItemIdSize = kBinItemIdCb + 2;          // 1052

// Zeroes the four text fields; Size and IconIndex are left as they are.
void ClearShredItem(TShredItem* item);

// Copies `text` into a 260-byte field, NUL-terminated, the rest zero. False (field left empty) when
// it does not fit.
bool SetShredField(char (&field)[260], std::string_view text);

// The part of an original path after its last backslash or colon.
std::string_view DisplayNameOf(std::string_view original_path);

// Writes the bin item ID for `item` into `block`, which holds kBinItemIdSize bytes.
void WriteBinItemId(void* block, const TShredItem& item);

// The record carried by a bin item ID: cb - 2 bytes from offset 2, into `item`. False when the ID is
// not a bin item ID (wrong cb).
bool ReadBinItemId(const void* id, TShredItem* item);

}  // namespace emberbox::store
