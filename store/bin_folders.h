// The bin folders: one hidden, system folder "X:\EMBERIZE" at the root of every fixed drive, holding
// the binned items, the drive's index file "info.shr" and a "desktop.ini" that ties the folder to the
// bin's namespace folder class.
//
// Paths are built from the fixed-drive string: the lowercase letters of the fixed drives in
// alphabetical order ("cd"), walked first to last by every loop over all bins. Nothing is cached.
#pragma once

#include <string>
#include <unordered_set>

#include "platform/paths.h"

namespace emberbox::store {

inline constexpr char kBinFolderName[] = "EMBERIZE";
inline constexpr char kIndexFileName[] = "info.shr";
inline constexpr char kDesktopIniName[] = "desktop.ini";

// The lowercase letters of the fixed drives, in alphabetical order; "" when there is none.
std::string GetFixedDrives();

// True when `path` names an existing folder.
bool FolderExists(const std::string& path);

// True when `path` names an existing file or folder, whatever its dates. This is the test of whether
// a binned item is still there: the file test of the MS-DOS era does not see files dated before 1980,
// and a binned item must never lose its index pair because of its date.
bool ItemExists(const std::string& path);

// The existence test of a loop over the many pairs of one index: its bin folder ("d:\EMBERIZE") is read
// once, when the test is made, and a stored path that names an entry of that folder is looked up among
// its names (ignoring case); any other path, or every path when the folder could not be read, is
// tested on the disk with ItemExists. Sees the folder as it was when made.
class StoredItemTest {
 public:
  explicit StoredItemTest(const std::string& bin_folder);
  bool Exists(const std::string& stored_path) const;

 private:
  std::string folder_;  // "d:\EMBERIZE\"
  bool read_ = false;
  std::unordered_set<std::string, platform::IgnoreCaseHash, platform::IgnoreCaseEqual> names_;
};

// "d:\EMBERIZE" and "d:\EMBERIZE\info.shr" for drive letter d (as given: lowercase from the
// fixed-drive string).
std::string BinFolderPath(char drive);
std::string IndexFilePath(char drive);

// Creates or repairs the bin folder of every fixed drive: the folder (hidden and system added to what
// it has), an empty index file when there is none (an existing one is never touched), and the CLSID
// key of desktop.ini (other keys stay), whose attributes end exactly hidden and system. A drive whose
// folder cannot be made, or whose index file or desktop.ini cannot be written, is left and the next
// drive is prepared. Nothing is reported.
void PrepareBinFolders();

}  // namespace emberbox::store
