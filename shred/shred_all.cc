#include "shred/shred_all.h"

#include "store/bin_folders.h"

namespace emberbox::shred {

bool ShredAllItems(const TShredOptions* options, const ShredRunExtras* extras, ShredReport* report) {
  if (report) *report = ShredReport();
  std::vector<std::string> entries = store::BinEntries();
  if (!entries.empty()) ShredItems(std::move(entries), true, options, report, extras);
  return true;
}

}  // namespace emberbox::shred
