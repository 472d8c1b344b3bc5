#include "shred/shred_all.h"

#include "restore/drag_staging.h"
#include "store/bin_folders.h"

namespace emberbox::shred {

bool ShredAllItems(const TShredOptions* options, const ShredRunExtras* extras, ShredReport* report) {
  if (report) *report = ShredReport();
  // What a drag whose process has gone left staged is an item again first; a running drag's is its own.
  restore::PutBackStagedItems();
  std::vector<std::string> entries = store::BinEntries();
  if (!entries.empty()) ShredItems(std::move(entries), true, options, report, extras);
  return true;
}

}  // namespace emberbox::shred
