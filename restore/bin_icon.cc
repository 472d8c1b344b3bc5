#include "restore/bin_icon.h"

#include <cstdint>

#include "store/bin_folders.h"
#include "store/index_file.h"

namespace emberbox::restore {

bool IsBinEmpty() {
  std::int64_t total = 0;
  for (char drive : store::GetFixedDrives()) {
    std::int64_t size = store::GetStoredItemSize(store::IndexFilePath(drive));
    if (size > 0) total += size;
  }
  return total == 0;
}

void UpdateIcon() {}

}  // namespace emberbox::restore
