// The bin folders: one hidden, system folder "X:\EMBERIZE" at the root of every fixed drive, holding
// the binned items, the drive's index file "info.shr" and a "desktop.ini" that ties the folder to the
// bin's namespace folder class.
//
// Paths are built from the fixed-drive string: the lowercase letters of the fixed drives in
// alphabetical order ("cd"), walked first to last by every loop over all bins. Nothing is cached.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/paths.h"

namespace emberbox::store {

inline constexpr char kBinFolderName[] = "EMBERIZE";
inline constexpr char kIndexFileName[] = "info.shr";
inline constexpr char kNewIndexSuffix[] = ".new";  // the index's rewrite, before it takes its name
inline constexpr char kDesktopIniName[] = "desktop.ini";
inline constexpr char kNameSummaryFileName[] = "names.shr";  // the names in use (store/name_summary.h)
inline constexpr char kStagingFolderName[] = "DragOut";  // a drag out's staged items (restore/drag_staging.h)

// True for the names of a bin folder's own files rather than its items: the index file, desktop.ini,
// the summary of the names in use, the temporary files a rewrite of either leaves when it is
// interrupted ("info.shr.new", "desktop.ini.emberbox-tmp-PID"), and the folder a drag out stages its
// items in, compared ignoring case. None of them is ever listed or shredded as an item.
bool IsBinFolderFile(std::string_view name);

// The lowercase letters of the fixed drives, in alphabetical order; "" when there is none.
std::string GetFixedDrives();

// True when `path` names an existing folder.
bool FolderExists(const std::string& path);

// True when `path` names an existing file or folder, whatever its dates. This is the test of whether
// a binned item is still there: the file test of the MS-DOS era does not see files dated before 1980,
// and a binned item must never lose its index pair because of its date.
bool ItemExists(const std::string& path);

// The existence test of the many pairs of one index: which of `stored_paths` name an existing item of
// bin folder `bin_folder` ("d:\EMBERIZE"). Only a plain entry right inside that folder, and not one of
// the folder's own files, is an item: a stored path anywhere else (another folder, another drive's
// bin, "..", the index file itself) comes from an index written by other hands and names nothing the
// bin may move or shred. The items are looked up among the folder's names (ignoring case), all at one
// moment and with no pass over the folder when the platform already keeps its names; when the folder
// cannot be read, each is tested on the disk with ItemExists.
//
// `lookup`, when given, stands for the read of the folder: it tells for each of `names` whether the
// folder has an entry of that name (ignoring case), false when it could not read the folder. A caller
// that reads the folder's entries anyway passes what it read.
using FolderNameLookup = std::function<bool(const std::vector<std::string_view>& names, std::vector<bool>* found)>;
std::vector<bool> StoredItemsExist(const std::string& bin_folder, const std::vector<std::string_view>& stored_paths,
                                   const FolderNameLookup& lookup = nullptr);

// True when `path` names a bin folder or lies inside one, as it reads or as it resolves (trailing dots
// dropped, ".." climbed, through the links on its way): no item is ever sent from there or restored
// there.
bool IsInBinFolder(const std::string& path);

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

// Every entry of every fixed drive's bin folder, drive by drive, but the folder's own files (the index,
// desktop.ini, their interrupted rewrites and the staging folder, see IsBinFolderFile): "c:\EMBERIZE\C1.doc" and the like,
// files and folders alike, listed in an index file or not.
std::vector<std::string> BinEntries();

}  // namespace emberbox::store
