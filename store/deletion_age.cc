#include "store/deletion_age.h"

#include <cstdint>

#include "platform/files/change_stamps.h"
#include "platform/files/file_time.h"
#include "store/bin_folder_entries.h"
#include "store/bin_folders.h"

namespace emberbox::store {

namespace {

constexpr std::int64_t kFileTimeUnitsPerDay = 24LL * 60 * 60 * 10'000'000;

std::int64_t Value(const FILETIME& time) { return static_cast<std::int64_t>(platform::FileTimeValue(time)); }

}  // namespace

std::vector<std::string> BinEntriesDeletedBefore(int days, const FILETIME& now) {
  // A stored file's date is a local time, a folder's change time a true one: each is set against the
  // clock it was read by.
  FILETIME local_now;
  if (!FileTimeToLocalFileTime(&now, &local_now)) return {};
  const std::int64_t span = static_cast<std::int64_t>(days) * kFileTimeUnitsPerDay;
  BinFolderEntries entries;
  std::vector<std::string> old;
  for (std::string& stored : BinEntries()) {
    const platform::FolderEntry* entry = entries.Known(stored);
    if (!entry) continue;  // gone since the folders were read
    std::int64_t age = 0;
    if (entry->is_folder) {
      platform::ChangeStamps stamps;
      if (!platform::GetChangeStamps(stored, &stamps)) continue;
      age = Value(now) - (platform::kUnixEpochInFileTime + stamps.changed / 100);
    } else {
      age = Value(local_now) - Value(entry->last_write);
    }
    if (age > span) old.push_back(std::move(stored));
  }
  return old;
}

}  // namespace emberbox::store
