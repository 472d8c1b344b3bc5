/*
 * Turns a listed record's fixed-size stored-path field into a trimmed string, and passes a
 * non-empty list of stored paths to ShredItems.
 */
#include "shred/view_shred.h"

#include <cstring>

#include "shred/shred_run.h"
#include "store/index_file.h"

namespace emberbox::shred {

std::string TrimmedStoredPath(const store::TShredItem& item) {
  return store::TrimPath(std::string_view(item.StoredPath, strnlen(item.StoredPath, sizeof item.StoredPath)));
}

void ShredStoredItems(std::vector<std::string> stored_paths) {
  if (stored_paths.empty()) return;
  ShredItems(std::move(stored_paths), true, nullptr);
}

}  // namespace emberbox::shred
