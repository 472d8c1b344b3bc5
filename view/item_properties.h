// What the properties window's General page shows for binned items: one file, one folder, or a group
// of them, from their rows and from the stored items on disk. Plain functions; the window is the
// properties form's.
//
// Sizes are summed in 64 bits, so a folder or a group past 2 GiB shows its true size; a stored file
// that has vanished since the list was filled adds nothing, and a single one shows "(not available)".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/windef.h"
#include "view/bin_rows.h"

namespace emberbox::view {

// What a walk below a folder found: every file's bytes, the files, and the subfolders at every depth
// (the folder itself not counted).
struct FolderContents {
  std::int64_t size = 0;
  std::int64_t files = 0;
  std::int64_t folders = 0;
};

// Walks the Windows folder `path` breadth-first, as the shred run walks a folder: a link is counted as a
// file of its own (of 0 bytes), never entered, wherever it leads. A folder that cannot be read adds
// nothing.
FolderContents CountFolderContents(std::string_view path);

// "1 KB (1536 bytes)": whole kilobytes, the fraction dropped, 0 shown as 1.
std::string PropertiesSizeText(std::int64_t bytes);

// "1 folder(s), 3 file(s)".
std::string ContentsText(std::int64_t folders, std::int64_t files);

// A file time as an MS-DOS date and time (no time-zone conversion) in the locale's short formats;
// "(not defined)" when it lies outside the MS-DOS range.
std::string PropertiesTimeText(const FILETIME& time);

enum class SelectionKind { kOptions, kFile, kFolder, kGroup };

// The General page's texts and boxes, as its controls are named.
struct GeneralPage {
  SelectionKind kind = SelectionKind::kOptions;
  int icon_index = -1;  // the item's image, -1 for a group
  std::string caption;  // the window's
  std::string file_name, type, folder, size;
  bool show_contains = false;
  std::string contains;
  std::string msdos, created, changed, opened;
  bool read_only = false, archive = false, hidden = false, system = false;
};

// The page for `selected` rows, in list order. No row: kind kOptions and nothing else filled in.
GeneralPage DescribeSelection(const std::vector<const BinRow*>& selected);

}  // namespace emberbox::view
