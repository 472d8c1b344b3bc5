/*
 * Fills TShredItem records and wraps them as bin item IDs. Each text field is zeroed whole before
 * it is set, so no stale bytes follow the NUL when the record is compared byte for byte. The cb is
 * written and read byte by byte in little-endian order.
 */
#include "store/shred_item.h"

#include <cstring>

namespace emberbox::store {

void ClearShredItem(TShredItem* item) {
  std::memset(item->OriginalPath, 0, sizeof item->OriginalPath);
  std::memset(item->StoredPath, 0, sizeof item->StoredPath);
  std::memset(item->DisplayName, 0, sizeof item->DisplayName);
  std::memset(item->TypeName, 0, sizeof item->TypeName);
}

bool SetShredField(char (&field)[260], std::string_view text) {
  std::memset(field, 0, sizeof field);
  // The NUL needs a byte of its own: 259 characters fit with the NUL at index 259, but 260 do not.
  if (text.size() >= sizeof field) return false;
  std::memcpy(field, text.data(), text.size());
  return true;
}

std::string_view DisplayNameOf(std::string_view original_path) {
  // C:\EMBERIZE\C7.txt gives C7.txt, C:foo gives foo, and a bare C: gives an empty name.
  size_t cut = original_path.find_last_of("\\:");
  return cut == std::string_view::npos ? original_path : original_path.substr(cut + 1);
}

void WriteBinItemId(void* block, const TShredItem& item) {
  auto* bytes = static_cast<unsigned char*>(block);
  // 1050 is 0x041A, so byte 0 is 0x1A and byte 1 is 0x04; the two-byte zero terminator sits at
  // offsets 1050 and 1051.
  bytes[0] = kBinItemIdCb & 0xFF;
  bytes[1] = kBinItemIdCb >> 8;
  std::memcpy(bytes + 2, &item, sizeof item);
  bytes[kBinItemIdCb] = 0;
  bytes[kBinItemIdCb + 1] = 0;
}

bool ReadBinItemId(const void* id, TShredItem* item) {
  const auto* bytes = static_cast<const unsigned char*>(id);
  std::uint16_t cb = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  if (cb != kBinItemIdCb) return false;
  std::memcpy(item, bytes + 2, cb - 2);
  return true;
}

}  // namespace emberbox::store
