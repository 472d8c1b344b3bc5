#include "cli/bin_rows.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "platform/file_time.h"
#include "platform/find_file.h"
#include "platform/image_list.h"
#include "platform/shell_file_info.h"
#include "platform/file_attributes.h"
#include "platform/paths.h"
#include "platform/ui/terminal_backend.h"
#include "store/bin_folders.h"
#include "store/bin_listing.h"
#include "store/index_file.h"
#include "shred/shred_all.h"

namespace emberbox::cli {

namespace {

// What the command line shows of the items of the bin folders, read with one pass over each folder
// instead of several lookups per item: the entries' attributes, sizes and times, and the shell's type
// name and icon once per kind of entry. The columns are those the bin's view shows.
class BinLooks {
 public:
  BinLooks() {
    for (char drive : store::GetFixedDrives()) {
      const std::string folder = store::BinFolderPath(drive) + "\\";
      std::vector<platform::FolderEntry> entries;
      if (!platform::ReadFolderEntries(store::BinFolderPath(drive), &entries)) continue;
      for (platform::FolderEntry& entry : entries) {
        entries_.emplace(platform::FoldCase(folder + entry.name),
                         Entry{entry.is_folder, entry.size, entry.last_write});
      }
    }
  }

  // Fills `row` from its stored path.
  void Fill(BinRow* row) {
    const std::string& stored = row->stored_path;
    Entry entry{};
    bool found = false;
    if (auto it = entries_.find(platform::FoldCase(stored)); it != entries_.end()) {
      entry = it->second;
      found = true;
    } else {
      // Outside the bin folders, or arrived since: looked up on its own.
      WIN32_FIND_DATAA data;
      HANDLE find = FindFirstFileA(stored.c_str(), &data);
      if ((found = find != INVALID_HANDLE_VALUE)) {
        FindClose(find);
        entry = {(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                 (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow, data.ftLastWriteTime};
      }
    }
    const bool folder = found && entry.is_folder;
    const Look& look = LookOf(stored, folder);
    row->name = store::DisplayNameOf(row->original_path);
    row->type_name = look.type_name;
    row->icon_index = look.icon_index;
    row->is_file = found && !folder;
    row->size = row->is_file ? static_cast<std::int64_t>(entry.size) : -1;
    // A stored file dated before 1980 is still a file: it shows its size, with an empty date.
    WORD dos_date, dos_time;
    if (row->is_file && FileTimeToDosDateTime(&entry.last_write, &dos_date, &dos_time)) {
      row->date = view::SplitDosDateTime(dos_date, dos_time);
    }
  }

 private:
  struct Entry {
    bool is_folder;
    std::uint64_t size;
    FILETIME last_write;
  };
  struct Look {
    std::string type_name;
    int icon_index = 0;
  };

  // The shell judges an item by its name's extension and whether it is a folder: asked once per kind.
  const Look& LookOf(const std::string& path, bool folder) {
    std::string_view name = store::DisplayNameOf(path);
    size_t dot = name.find_last_of('.');
    std::string key = (folder ? "/" : "") + platform::FoldCase(dot == std::string_view::npos ? "" : name.substr(dot));
    auto [it, added] = looks_.try_emplace(key);
    if (added) {
      SHFILEINFOA info{};
      SHGetFileInfoA(path.c_str(), folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                     SHGFI_TYPENAME | SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON);
      if (info.hIcon) DestroyIcon(info.hIcon);
      it->second = {info.szTypeName, info.iIcon};
    }
    return it->second;
  }

  std::unordered_map<std::string, Entry> entries_;  // by folded stored path
  std::unordered_map<std::string, Look> looks_;
};

}  // namespace

std::vector<BinRow> UnlistedRows(const std::vector<BinRow>& listed) {
  std::unordered_set<std::string, platform::IgnoreCaseHash, platform::IgnoreCaseEqual> known;
  for (const BinRow& row : listed) known.insert(row.stored_path);
  BinLooks looks;
  std::vector<BinRow> rows;
  for (const std::string& entry : shred::BinEntries()) {
    if (known.count(entry)) continue;
    BinRow& row = rows.emplace_back();
    row.stored_path = entry;
    row.original_path = entry;  // its own name stands for it
    looks.Fill(&row);
    row.original_path.clear();  // no index says where it came from
    row.unlisted = true;
  }
  return rows;
}

namespace {

// The listed rows of prepared bin folders, each filled by `fill`, numbered in the view's order.
template <typename Fill>
std::vector<BinRow> ListRows(Fill fill) {
  // The view sorts by name; equal names keep the bin's order. Rows are large: the pairs are put in
  // order first, and each row is made once, in its place.
  std::vector<store::BinPair> pairs = store::ListBinPairs();
  std::stable_sort(pairs.begin(), pairs.end(), [](const store::BinPair& a, const store::BinPair& b) {
    std::string_view x = store::DisplayNameOf(a.original_path), y = store::DisplayNameOf(b.original_path);
    int by_case = platform::CompareIgnoreCase(x, y);
    return by_case != 0 ? by_case < 0 : x < y;
  });
  std::vector<BinRow> rows(pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) {
    rows[i].original_path = std::move(pairs[i].original_path);
    rows[i].stored_path = std::move(pairs[i].stored_path);
    fill(&rows[i]);
    rows[i].number = static_cast<int>(i + 1);
  }
  return rows;
}

}  // namespace

std::vector<BinRow> ReadBinRows() {
  store::PrepareBinFolders();
  BinLooks looks;
  return ListRows([&looks](BinRow* row) { looks.Fill(row); });
}

std::vector<BinRow> ReadBinNames() {
  store::PrepareBinFolders();
  return ListRows([](BinRow* row) { row->name = store::DisplayNameOf(row->original_path); });
}

bool FindRows(const std::vector<std::string>& items, const std::vector<BinRow>& rows,
              std::vector<const BinRow*>* found, std::string* error) {
  found->clear();
  for (const std::string& raw : items) {
    const std::string item = store::TrimPath(raw);
    std::vector<const BinRow*> matches;
    int number = 0;
    auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), number);
    if (ec == std::errc() && end == item.data() + item.size()) {
      if (number >= 1 && number <= static_cast<int>(rows.size())) matches.push_back(&rows[number - 1]);
    } else {
      for (const BinRow& row : rows) {
        if (platform::EqualsIgnoreCase(item, row.stored_path)) matches.push_back(&row);
      }
      if (matches.empty()) {
        for (const BinRow& row : rows) {
          if (platform::EqualsIgnoreCase(item, row.name)) matches.push_back(&row);
        }
      }
    }
    if (matches.size() == 1) {
      if (std::find(found->begin(), found->end(), matches[0]) == found->end()) found->push_back(matches[0]);
      continue;
    }
    if (matches.empty()) {
      *error = "'" + item + "' is not in the bin (give a row number, a stored path or a name from 'emberbox list')";
    } else {
      *error = "'" + item + "' names " + std::to_string(matches.size()) + " items in the bin (rows";
      for (const BinRow* match : matches) *error += " " + std::to_string(match->number);
      *error += "): give a row number or a stored path";
    }
    return false;
  }
  return true;
}

void UseTerminal(bool yes, std::map<std::string, int> answers) {
  platform::ui::TerminalBackend::Options options;
  options.assume_yes = yes;
  options.answers = std::move(answers);
  platform::ui::SetBackend(std::make_unique<platform::ui::TerminalBackend>(options));
}

}  // namespace emberbox::cli
