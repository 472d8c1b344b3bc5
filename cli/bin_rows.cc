#include "cli/bin_rows.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "platform/com.h"
#include "platform/file_attributes.h"
#include "platform/paths.h"
#include "platform/task_allocator.h"
#include "platform/ui/terminal_backend.h"
#include "store/bin_folders.h"
#include "store/enum_shred.h"
#include "store/bin_listing.h"
#include "store/index_file.h"
#include "shred/shred_all.h"

namespace emberbox::cli {

namespace {

// Size and date of deletion of a row's stored item, as the view shows them.
void FillFileColumns(BinRow* row) {
  // A stored file dated before 1980 is still a file: it shows its size, with an empty date.
  DWORD attributes = GetFileAttributesA(row->record.StoredPath);
  row->is_file = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  if (!row->is_file) return;
  row->size = store::GetStoredItemSize(row->record.StoredPath);
  WORD dos_date, dos_time;
  if (view::DeletedDosDateTime(row->record.StoredPath, &dos_date, &dos_time)) {
    row->date = view::SplitDosDateTime(dos_date, dos_time);
  }
}

}  // namespace

std::vector<BinRow> UnlistedRows(const std::vector<BinRow>& listed) {
  std::unordered_set<std::string, platform::IgnoreCaseHash, platform::IgnoreCaseEqual> known;
  for (const BinRow& row : listed) known.insert(row.record.StoredPath);
  std::vector<BinRow> rows;
  for (const std::string& entry : shred::BinEntries()) {
    if (known.count(entry)) continue;
    BinRow row{};
    store::ClearShredItem(&row.record);
    store::SetShredField(row.record.StoredPath, entry);
    store::FillShredItem(&row.record);
    store::SetShredField(row.record.DisplayName, store::DisplayNameOf(entry));
    row.unlisted = true;
    FillFileColumns(&row);
    rows.push_back(row);
  }
  return rows;
}

std::vector<BinRow> ReadBinRows() {
  std::vector<BinRow> rows;
  CoInitialize(nullptr);
  store::PrepareBinFolders();
  store::TEnumShred* enumerator = store::TEnumShred::Create();
  IMalloc* allocator = nullptr;
  if (enumerator && SUCCEEDED(SHGetMalloc(&allocator))) {
    enumerator->AddRef();
    LPITEMIDLIST id = nullptr;
    while (enumerator->Next(1, &id, nullptr) == S_OK) {
      BinRow row{};
      store::ReadBinItemId(id, &row.record);
      allocator->Free(id);
      FillFileColumns(&row);
      rows.push_back(row);
    }
    allocator->Release();
    enumerator->Release();
  }
  CoUninitialize();
  // The view sorts by name; equal names keep the bin's order.
  std::stable_sort(rows.begin(), rows.end(), [](const BinRow& a, const BinRow& b) {
    int order = platform::CompareIgnoreCase(a.record.DisplayName, b.record.DisplayName);
    return order != 0 ? order < 0 : std::string_view(a.record.DisplayName) < b.record.DisplayName;
  });
  for (size_t i = 0; i < rows.size(); ++i) rows[i].number = static_cast<int>(i + 1);
  return rows;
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
        if (platform::EqualsIgnoreCase(item, row.record.StoredPath)) matches.push_back(&row);
      }
      if (matches.empty()) {
        for (const BinRow& row : rows) {
          if (platform::EqualsIgnoreCase(item, row.record.DisplayName)) matches.push_back(&row);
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
