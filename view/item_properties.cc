/*
 * Builds the properties window's General page for binned rows. DescribeSelection picks the group,
 * folder or file case. It measures a folder through CountFolderContents on its trimmed stored path
 * and a file through the stored item size, then turns the numbers into texts with
 * PropertiesSizeText, ContentsText and PropertiesTimeText. A single item's dates and attribute
 * boxes come from one FindFirstFileA look at its stored path; when that finds nothing, they stay
 * "(not defined)" and unchecked. Nothing is kept between calls.
 */
#include "view/item_properties.h"

#include <deque>

#include "platform/files/file_time.h"
#include "platform/files/find_file.h"
#include "platform/files/host_names.h"
#include "shred/overwrite.h"
#include "store/bin_folders.h"
#include "store/index_file.h"

namespace emberbox::view {

namespace {


// Shown for a time that does not convert, and the starting value of a single item's three dates.
constexpr char kNotDefined[] = "(not defined)";
constexpr char kNotApplicable[] = "(not applicable)";

// Blanks and control characters around a stored path go, as they do for every path the view hands on.
std::string Trimmed(std::string_view path) {
  // Any byte at or below a space counts as blank, so tabs, line breaks and NUL go too; the
  // unsigned cast keeps bytes above 127 from counting. An all-blank path comes back empty.
  size_t first = 0, last = path.size();
  while (first < last && static_cast<unsigned char>(path[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(path[last - 1]) <= ' ') --last;
  return std::string(path.substr(first, last - first));
}

// Cuts after the last backslash or colon: "C:\Docs\report.txt" gives "report.txt" and "C:a.txt"
// gives "a.txt"; with neither, the whole path is taken.
std::string FileNamePart(std::string_view original_path) {
  size_t cut = original_path.find_last_of("\\:");
  return platform::HostNameOf(cut == std::string_view::npos ? original_path : original_path.substr(cut + 1));
}

}  // namespace

FolderContents CountFolderContents(std::string_view path) {
  FolderContents found;
  std::string start(path);
  // A trailing backslash lets each folder be joined straight to "*.*" and to child names;
  // "C:\EMBERIZE\D3\" is left as it is. An empty path becomes "\".
  if (start.empty() || start.back() != '\\') start += '\\';
  // Folders are taken from the front and queued at the back, so each depth is read before the
  // next.
  std::deque<std::string> pending{start};
  while (!pending.empty()) {
    const std::string folder = std::move(pending.front());
    pending.pop_front();
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*.*").c_str(), &data);
    // A missing or unreadable folder is skipped, so a missing start folder gives all zeros.
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      std::string_view name(data.cFileName);
      if (name == "." || name == "..") continue;
      // A subfolder is counted when it is queued, not when it is read, so one that cannot be
      // opened still counts as a folder.
      if (shred::IsFolderToEnter(data.dwFileAttributes)) {
        pending.push_back(folder + std::string(name) + "\\");
        ++found.folders;
      } else {
        ++found.files;
        // The high word is widened before the shift so it is not lost: high 1, low 0 adds
        // 4294967296.
        found.size += (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      }
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  return found;
}

std::string PropertiesSizeText(std::int64_t bytes) {
  // Whole kilobytes by truncating division: 1536 gives 1 and 2047 gives 1; anything from 0 to 1023
  // gives 0, which is shown as 1.
  std::int64_t kilobytes = bytes / 1024;
  if (kilobytes == 0) kilobytes = 1;
  return std::to_string(kilobytes) + " KB (" + std::to_string(bytes) + " bytes)";
}

std::string ContentsText(std::int64_t folders, std::int64_t files) {
  return std::to_string(folders) + " folder(s), " + std::to_string(files) + " file(s)";
}

std::string PropertiesTimeText(const FILETIME& time) {
  WORD dos_date = 0, dos_time = 0;
  // Fails for times outside the MS-DOS range, such as a zero FILETIME, which lies before 1980.
  if (!FileTimeToDosDateTime(&time, &dos_date, &dos_time)) return kNotDefined;
  std::string text = ShortDateTimeText(SplitDosDateTime(dos_date, dos_time));
  return text.empty() ? kNotDefined : text;
}

GeneralPage DescribeSelection(const std::vector<const BinRow*>& selected) {
  GeneralPage page;
  // Returned with every field at its default, kind kOptions.
  if (selected.empty()) return page;

  if (selected.size() > 1) {
    page.kind = SelectionKind::kGroup;
    page.caption = "Properties: (group of objects)";
    page.file_name = "(group of objects)";
    page.type = "(group)";
    page.folder = kNotApplicable;
    FolderContents total;
    for (const BinRow* row : selected) {
      // A folder row adds what its walk finds, never itself. A file row adds its stored size only
      // when positive, so a vanished file (negative size) adds nothing and no file count.
      if (store::FolderExists(row->stored_path)) {
        FolderContents inside = CountFolderContents(Trimmed(row->stored_path));
        total.size += inside.size;
        total.files += inside.files;
        total.folders += inside.folders;
      } else if (std::int64_t size = store::GetStoredItemSize(row->stored_path); size > 0) {
        total.size += size;
      }
    }
    page.size = PropertiesSizeText(total.size);
    page.show_contains = true;
    page.contains = ContentsText(total.folders, total.files);
    page.msdos = page.created = page.changed = page.opened = kNotApplicable;
    return page;
  }

  // Exactly one row from here on.
  const BinRow& row = *selected.front();
  const bool folder = store::FolderExists(row.stored_path);
  page.kind = folder ? SelectionKind::kFolder : SelectionKind::kFile;
  page.icon_index = row.icon_index;
  page.file_name = FileNamePart(row.original_path);
  page.caption = "Properties: " + page.file_name;
  page.type = row.type_name;
  page.folder = ShownLocation(row);
  if (folder) {
    FolderContents inside = CountFolderContents(Trimmed(row.stored_path));
    page.size = PropertiesSizeText(inside.size);
    page.show_contains = true;
    page.contains = ContentsText(inside.folders, inside.files);
  } else {
    std::int64_t size = store::GetStoredItemSize(row.stored_path);
    // A negative size means the stored file could not be measured.
    page.size = size < 0 ? "(not available)" : PropertiesSizeText(size);
  }
  // Defaults that stay when the lookup below finds nothing.
  page.msdos = "(none available)";
  page.created = page.changed = page.opened = kNotDefined;
  WIN32_FIND_DATAA data;
  // Without a wildcard, this finds the one entry at the stored path itself, file or folder.
  HANDLE find = FindFirstFileA(row.stored_path.c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    page.changed = PropertiesTimeText(data.ftLastWriteTime);
    page.created = PropertiesTimeText(data.ftCreationTime);
    page.opened = PropertiesTimeText(data.ftLastAccessTime);
    // Each mask test becomes true when the bit is set.
    page.read_only = data.dwFileAttributes & FILE_ATTRIBUTE_READONLY;
    page.archive = data.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE;
    page.hidden = data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN;
    page.system = data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM;
    FindClose(find);
  }
  return page;
}

}  // namespace emberbox::view
