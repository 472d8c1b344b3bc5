/*
 * Moves one item into the bin of the drive its original path names. Import checks the original
 * path, the drive and both locations, prepares the bin folders when the folder or its index is
 * missing, and keeps one StoredNames and one PairWriter per bin folder, made at that folder's
 * first item. For each item it begins the writer, picks a free stored name, stamps the date,
 * appends the pair and then moves the item. A failing step undoes the earlier ones, and EndPairs
 * ends the writer on every return.
 */
#include "intake/import_to_bin.h"

#include <cctype>
#include <vector>

#include "intake/stored_names.h"
#include "platform/base/last_error.h"
#include "platform/files/drives.h"
#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "platform/files/file_time.h"
#include "platform/files/host_names.h"
#include "platform/files/paths.h"
#include "store/bin_folders.h"
#include "store/index_file.h"
#include "store/pair_writer.h"

namespace emberbox::intake {

namespace {

// The date of deletion to the two seconds of an MS-DOS time, as a send stamps it.
FILETIME DosRounded(const FILETIME& time) {
  WORD dos_date, dos_time;
  FILETIME rounded;
  // If either conversion fails the time is kept as given, unrounded; otherwise 05:06:09 becomes
  // 05:06:08.
  if (FileTimeToDosDateTime(&time, &dos_date, &dos_time) && DosDateTimeToFileTime(dos_date, dos_time, &rounded)) {
    return rounded;
  }
  return time;
}

// Sets the last-write time of `path` to `time`; its former one in `before`. False for what cannot be
// opened for it (a folder, a link, a read-only file), which keeps its time.
bool Stamp(const std::string& path, const FILETIME& time, FILETIME* before) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // With `before` null, when an old time is put back, only the set is done; a failed GetFileTime
  // skips the set, so a time that could not be saved is never overwritten.
  bool stamped = (!before || GetFileTime(file, nullptr, nullptr, before)) && SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
  return stamped;
}

}  // namespace

struct BinImport::Bin {
  explicit Bin(const std::string& folder) : names(folder), pairs(folder + "\\" + store::kIndexFileName) {}
  StoredNames names;
  store::PairWriter pairs;
};

BinImport::BinImport() = default;
BinImport::~BinImport() = default;

bool ImportToBin(const std::string& path, const std::string& original, const FILETIME& deleted, std::string* error) {
  BinImport import;
  return import.Import(path, original, deleted, error);
}

bool BinImport::Import(const std::string& path, const std::string& original, const FILETIME& deleted,
                       std::string* error) {
  const std::string from = store::TrimPath(original);
  char letter = 0;
  std::vector<std::string> components;
  // A plain "X:\..." path, as every send records: the bin and the stored name take its letter as written.
  if (from.size() < 4 || from[1] != ':' || from[2] != '\\' ||
      platform::SplitWindowsPath(from, platform::Wildcards::kRefused, &letter, &components) != ERROR_SUCCESS ||
      components.empty()) {
    *error = "its original path " + platform::HostFormOfPath(from) + " names no file a bin could hold";
    return false;
  }
  // The uppercase letter serves only the drive checks and the root; the bin folder below takes
  // from[0] as written, so "d:\Photos" goes into "d:\" plus the bin folder name.
  letter = platform::UpperCase(letter);
  const std::string root{letter, ':', '\\'};
  if (platform::UpperCase(store::GetFixedDrives()).find(letter) == std::string::npos) {
    // A letter that is not a fixed drive is told apart by its type: no root at all, or a kind of
    // drive that has no bin.
    const UINT type = GetDriveTypeA(root.c_str());
    *error = type == DRIVE_NO_ROOT_DIR ? "its original drive " + root.substr(0, 2) + " is no drive of this machine"
                                       : "its original drive " + root.substr(0, 2) + " is a " +
                                             platform::DriveTypeName(type) + " drive, which has no bin";
    return false;
  }
  if (store::IsInBinFolder(from)) {
    *error = "its original path " + platform::HostFormOfPath(from) + " lies in a bin folder";
    return false;
  }
  if (store::IsInBinFolder(path)) {
    *error = "it lies in a bin folder already";
    return false;
  }
  const std::string folder = std::string(1, from[0]) + ":\\" + store::kBinFolderName;
  if (!store::FolderExists(folder) || !store::ItemExists(folder + "\\" + store::kIndexFileName)) {
    store::PrepareBinFolders();
  }

  // The Bin is made once per BinImport and folder, so the names already recorded are read at its
  // first item only.
  auto& bin = bins_[folder];
  if (!bin) bin = std::make_unique<Bin>(folder);
  StoredNames& names = bin->names;
  store::PairWriter& pairs = bin->pairs;
  // The lock is held for this item alone.
  struct EndPairs {
    store::PairWriter& pairs;
    ~EndPairs() { pairs.End(); }
  } end_pairs{pairs};
  // Begin reports every name already in the index, and each one is marked taken; on failure
  // EndPairs still ends the writer.
  if (!pairs.Begin([&names](std::string_view name) { names.Taken(name); })) {
    *error = "the index of the bin " + folder + " cannot be written now";
    return false;
  }
  std::string target;
  // A name whose file exists without a pair, left there by another sender, is marked taken and the
  // next name is tried.
  for (;;) {
    target = folder + "\\" + names.Choose(from);
    if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES) break;
    names.Taken(target.substr(folder.size() + 1));
  }
  FILETIME before{};
  // The date is set before the pair is written so that every later failure can put the old date
  // back; a folder or link is not stamped and has nothing to restore.
  const bool stamped = Stamp(path, DosRounded(deleted), &before);
  if (!pairs.Append(from, target)) {
    if (stamped) Stamp(path, before, nullptr);
    *error = "the index of the bin " + folder + " cannot be written";
    return false;
  }
  if (!MoveFileExA(path.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD why = GetLastError();
    // Retract takes back the pair appended above, leaving the index as it was before this item.
    pairs.Retract();
    if (stamped) Stamp(path, before, nullptr);
    *error = why == ERROR_NOT_SAME_DEVICE
                 ? "it lies on another file system than the bin " + folder + ", and nothing is copied"
                 : std::string("it cannot be moved into the bin: ") + platform::Win32ErrorMessage(why);
    return false;
  }
  // Marking the name taken here keeps the next item of the same import from choosing it.
  names.Taken(target.substr(folder.size() + 1));
  return true;
}

}  // namespace emberbox::intake
