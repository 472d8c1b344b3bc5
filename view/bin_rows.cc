#include "view/bin_rows.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "platform/files/file_time.h"
#include "platform/files/find_file.h"
#include "platform/files/file_attributes.h"
#include "platform/files/host_names.h"
#include "platform/files/paths.h"
#include "store/bin_folder_entries.h"
#include "store/bin_folders.h"
#include "store/bin_listing.h"
#include "store/index_file.h"

namespace emberbox::view {

namespace {

// Rows filled from the bin folders as read in one pass each (bin_folder_entries.h).
class BinLooks {
 public:
  bool Find(char drive, const std::vector<std::string_view>& names, std::vector<bool>* found) const {
    return entries_.Find(drive, names, found);
  }

  // Fills `row` from its stored path.
  void Fill(BinRow* row) {
    const std::string& stored = row->stored_path;
    Entry entry{};
    bool found = false;
    if (const platform::FolderEntry* known = entries_.Known(stored)) {
      entry = {known->is_folder, known->size, known->last_write};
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
    const store::ItemLook& look = entries_.LookOf(stored, folder);
    row->name = platform::HostNameOf(store::DisplayNameOf(row->original_path));
    row->type_name = look.type_name;
    row->icon_index = look.icon_index;
    row->is_file = found && !folder;
    row->size = row->is_file ? static_cast<std::int64_t>(entry.size) : -1;
    // A stored file dated before 1980 is still a file: it shows its size, with an empty date.
    WORD dos_date, dos_time;
    if (row->is_file && FileTimeToDosDateTime(&entry.last_write, &dos_date, &dos_time)) {
      row->date = SplitDosDateTime(dos_date, dos_time);
    }
  }

 private:
  struct Entry {
    bool is_folder;
    std::uint64_t size;
    FILETIME last_write;
  };
  store::BinFolderEntries entries_;
};

}  // namespace

std::vector<BinRow> UnlistedRows(const std::vector<BinRow>& listed) {
  std::unordered_set<std::string, platform::IgnoreCaseHash, platform::IgnoreCaseEqual> known;
  for (const BinRow& row : listed) known.insert(row.stored_path);
  BinLooks looks;
  std::vector<BinRow> rows;
  for (const std::string& entry : store::BinEntries()) {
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

// The view's order of the listed pairs: by name ignoring case, then by bytes, equal names keeping the
// bin's order. order[k] is the pair shown as row k + 1.
std::vector<std::uint32_t> ViewOrder(const std::vector<std::string_view>& names) {
  std::vector<std::uint32_t> order(names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&names](std::uint32_t a, std::uint32_t b) {
    int by_case = platform::CompareIgnoreCase(names[a], names[b]);
    return by_case != 0 ? by_case < 0 : names[a] < names[b];
  });
  return order;
}

// The name each listed pair shows: its original path's last component.
std::vector<std::string_view> DisplayNames(const store::BinListing& listing) {
  std::vector<std::string_view> names;
  names.reserve(listing.pairs.size());
  for (const store::BinPairView& pair : listing.pairs) names.push_back(store::DisplayNameOf(pair.original_path));
  return names;
}

}  // namespace

std::vector<BinRow> ReadBinRows() {
  store::PrepareBinFolders();
  // The bin folders are read once, with what the rows show of each entry; the listing finds its items
  // among those entries.
  BinLooks looks;
  store::BinListing listing;
  store::ListBinPairs(&listing, [&looks](char drive, const std::vector<std::string_view>& names, std::vector<bool>* found) {
    return looks.Find(drive, names, found);
  });
  const std::vector<std::string_view> names = DisplayNames(listing);
  const std::vector<std::uint32_t> order = ViewOrder(names);
  std::vector<BinRow> rows(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    const store::BinPairView& pair = listing.pairs[order[k]];
    rows[k].original_path = pair.original_path;
    rows[k].stored_path = pair.stored_path;
    looks.Fill(&rows[k]);
    rows[k].number = static_cast<int>(k + 1);
  }
  return rows;
}

size_t CountBinRows() {
  store::PrepareBinFolders();
  store::BinListing listing;
  store::ListBinPairs(&listing);
  return listing.pairs.size();
}

namespace {

// Whether `item` (trimmed) is a row number, and which.
bool RowNumberOf(const std::string& item, int* wanted) {
  auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), *wanted);
  return ec == std::errc() && end == item.data() + item.size();
}

// The listed pairs a stored path or a name stands for: the pairs of that stored path, else those of
// that name.
std::vector<size_t> PairsNamed(const std::string& item, const std::vector<store::BinPairView>& pairs,
                               const std::vector<std::string_view>& names) {
  std::vector<size_t> matches;
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (platform::EqualsIgnoreCase(item, pairs[i].stored_path)) matches.push_back(i);
  }
  if (!matches.empty()) return matches;
  // Case folding commutes with the Windows names' mapping: the host's name is made only for the names
  // that have one of their own.
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (platform::EqualsIgnoreCase(item, names[i]) ||
        (!platform::IsOwnHostName(names[i]) && platform::EqualsIgnoreCase(item, platform::HostNameOf(names[i])))) {
      matches.push_back(i);
    }
  }
  return matches;
}

// Adds the row of `pair`, shown as `name` and numbered `number` (0: not numbered), to `found`.
void AddFoundRow(const store::BinPairView& pair, std::string_view name, int number, std::vector<BinRow>* found) {
  BinRow& row = found->emplace_back();
  row.number = number;
  row.original_path = pair.original_path;
  row.stored_path = pair.stored_path;
  row.name = platform::HostNameOf(name);
}

// Finds items given by stored path or name from the index files alone, with only the matching pairs'
// items looked at on the disk, not the whole of every bin folder: true, with the rows, when each item
// names exactly one pair whose item is there. A pair's item is there or not whatever the case of its
// stored path, so the pairs that repeat one are left out as the listing leaves them.
bool FindNamedRows(const std::vector<std::string>& items, std::vector<BinRow>* found) {
  int wanted = 0;
  for (const std::string& item : items) {
    if (RowNumberOf(store::TrimPath(item), &wanted)) return false;
  }
  store::BinListing listing;
  store::ListBinPairs(&listing, [](char, const std::vector<std::string_view>& names, std::vector<bool>* present) {
    present->assign(names.size(), true);  // each is looked at below, if it matters
    return true;
  });
  const std::vector<std::string_view> names = DisplayNames(listing);
  std::vector<size_t> chosen;
  for (const std::string& raw : items) {
    const std::string item = store::TrimPath(raw);
    std::vector<size_t> live;
    for (size_t i : PairsNamed(item, listing.pairs, names)) {
      if (store::ItemExists(std::string(listing.pairs[i].stored_path))) live.push_back(i);
    }
    if (live.size() != 1) return false;
    if (std::find(chosen.begin(), chosen.end(), live[0]) == chosen.end()) chosen.push_back(live[0]);
  }
  for (size_t i : chosen) AddFoundRow(listing.pairs[i], names[i], 0, found);
  return true;
}

}  // namespace

bool FindBinRows(const std::vector<std::string>& items, std::vector<BinRow>* found, std::vector<std::string>* errors) {
  found->clear();
  errors->clear();
  store::PrepareBinFolders();
  // Row numbers and the messages for what names no row or several need the whole listing; the usual
  // case, items named once each, does not.
  if (FindNamedRows(items, found)) return true;
  found->clear();
  store::BinListing listing;
  store::ListBinPairs(&listing);
  const std::vector<store::BinPairView>& pairs = listing.pairs;
  const std::vector<std::string_view> names = DisplayNames(listing);
  // Row numbers cost a sort of the whole bin: they are worked out only when an item needs them.
  std::vector<std::uint32_t> order, number_of;
  auto number = [&](size_t pair) {
    if (order.empty()) {
      order = ViewOrder(names);
      number_of.resize(order.size());
      for (size_t k = 0; k < order.size(); ++k) number_of[order[k]] = static_cast<std::uint32_t>(k + 1);
    }
    return static_cast<int>(number_of[pair]);
  };

  std::vector<size_t> chosen;
  for (const std::string& raw : items) {
    const std::string item = store::TrimPath(raw);
    std::vector<size_t> matches;
    int wanted = 0;
    if (RowNumberOf(item, &wanted)) {
      if (wanted >= 1 && wanted <= static_cast<int>(pairs.size())) {
        number(0);
        matches.push_back(order[static_cast<size_t>(wanted - 1)]);
      }
    } else {
      matches = PairsNamed(item, pairs, names);
    }
    if (matches.size() == 1) {
      if (std::find(chosen.begin(), chosen.end(), matches[0]) == chosen.end()) chosen.push_back(matches[0]);
      continue;
    }
    std::string& error = errors->emplace_back();
    if (matches.empty()) {
      error = "'" + item + "' is not in the bin (give a row number, a stored path or a name from 'emberbox list')";
    } else {
      std::vector<int> rows;
      for (size_t match : matches) rows.push_back(number(match));
      std::sort(rows.begin(), rows.end());
      error = "'" + item + "' names " + std::to_string(matches.size()) + " items in the bin (rows";
      for (int row : rows) error += " " + std::to_string(row);
      error += "): give a row number or a stored path";
    }
  }
  for (size_t i : chosen) AddFoundRow(pairs[i], names[i], order.empty() ? 0 : number(i), found);
  return errors->empty();
}

std::string ShownLocation(const BinRow& row) { return ShownOriginalLocation(row.original_path); }

void SortBinRows(std::vector<BinRow>& rows, RowOrder order) {
  if (order == RowOrder::kName) return;  // as read
  // Dates compare field by field, the year first: MS-DOS fields of local time, as shown.
  auto date = [](const BinRow& r) {
    return r.date ? std::array<int, 6>{r.date->year, r.date->month, r.date->day, r.date->hour, r.date->minute,
                                       r.date->second}
                  : std::array<int, 6>{};
  };
  auto location = [](const BinRow& r) { return platform::FoldCase(ShownLocation(r)); };
  std::stable_sort(rows.begin(), rows.end(), [&](const BinRow& x, const BinRow& y) {
    switch (order) {
      case RowOrder::kDate: return date(x) > date(y);
      case RowOrder::kSize: return x.size > y.size;
      case RowOrder::kLocation: return location(x) < location(y);
      case RowOrder::kName: break;
    }
    return false;
  });
}

}  // namespace emberbox::view
