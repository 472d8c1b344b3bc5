#include "shred/shred_all.h"

#include "store/bin_folders.h"

namespace emberbox::shred {

bool ShredAllItems(const TShredOptions* options) {
  std::vector<std::string> entries = store::BinEntries();
  if (!entries.empty()) ShredItems(std::move(entries), true, options);
  return true;
}

}  // namespace emberbox::shred
