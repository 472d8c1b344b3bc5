// emberbox list: the bin's items as the bin's view lists them.
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "platform/com.h"
#include "platform/file_attributes.h"
#include "platform/paths.h"
#include "platform/task_allocator.h"
#include "store/bin_folders.h"
#include "store/enum_shred.h"
#include "store/index_file.h"
#include "view/item_columns.h"

namespace emberbox::cli {

namespace {

struct Row {
  store::TShredItem record;
  bool is_file = false;
  std::int64_t size = -1;                // bytes, files only
  std::optional<view::DosFields> date;  // of deletion, files only
};

// The bin as its view gets it: the folder's enumerator, one bin item ID per item.
std::vector<Row> ReadBin() {
  std::vector<Row> rows;
  store::TEnumShred* enumerator = store::TEnumShred::Create();
  if (!enumerator) return rows;
  enumerator->AddRef();
  IMalloc* allocator = nullptr;
  SHGetMalloc(&allocator);
  LPITEMIDLIST id = nullptr;
  while (enumerator->Next(1, &id, nullptr) == S_OK) {
    Row row{};
    store::ReadBinItemId(id, &row.record);
    allocator->Free(id);
    // A stored file dated before 1980 is still a file: it shows its size, with an empty date.
    DWORD attributes = GetFileAttributesA(row.record.StoredPath);
    row.is_file = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (row.is_file) {
      row.size = store::GetStoredItemSize(row.record.StoredPath);
      WORD dos_date, dos_time;
      if (view::DeletedDosDateTime(row.record.StoredPath, &dos_date, &dos_time)) {
        row.date = view::SplitDosDateTime(dos_date, dos_time);
      }
    }
    rows.push_back(row);
  }
  allocator->Release();
  enumerator->Release();
  // The view sorts by name; equal names keep the bin's order.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    int order = platform::CompareIgnoreCase(a.record.DisplayName, b.record.DisplayName);
    return order != 0 ? order < 0 : std::string_view(a.record.DisplayName) < b.record.DisplayName;
  });
  return rows;
}

std::tm ToTm(const view::DosFields& f) {
  std::tm tm{};
  tm.tm_year = f.year - 1900;
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.minute;
  tm.tm_sec = f.second;
  tm.tm_isdst = -1;
  return tm;
}

// The date in the locale's short date format and the time to the minute.
std::string ShortDateTime(const view::DosFields& f) {
  std::tm tm = ToTm(f);
  char out[64];
  return std::strftime(out, sizeof out, "%x %H:%M", &tm) ? out : "";
}

std::string IsoDateTime(const view::DosFields& f) {
  std::tm tm = ToTm(f);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S", &tm);
  return out;
}

void PrintJson(const std::vector<Row>& rows) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const Row& row : rows) {
    const store::TShredItem& r = row.record;
    out.push_back({{"name", r.DisplayName},
                   {"original_path", r.OriginalPath},
                   {"stored_path", r.StoredPath},
                   {"date_deleted", row.date ? nlohmann::ordered_json(IsoDateTime(*row.date)) : nlohmann::ordered_json()},
                   {"type", r.TypeName},
                   {"size", row.is_file ? nlohmann::ordered_json(row.size) : nlohmann::ordered_json()}});
  }
  std::cout << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

void PrintTable(const std::vector<Row>& rows) {
  using Cells = std::vector<std::string>;
  std::vector<Cells> table{{"Name", "Original location", "Date Deleted", "Type", "Size"}};
  for (const Row& row : rows) {
    const store::TShredItem& r = row.record;
    if (row.is_file) {
      table.push_back({r.DisplayName, view::OriginalLocation(r.OriginalPath),
                       row.date ? ShortDateTime(*row.date) : "", r.TypeName, view::SizeColumnText(row.size)});
    } else {
      table.push_back({r.DisplayName, "", "", r.TypeName, ""});
    }
  }
  size_t width[5] = {};
  for (const Cells& cells : table) {
    for (size_t c = 0; c < 5; ++c) width[c] = std::max(width[c], cells[c].size());
  }
  for (const Cells& cells : table) {
    std::string line;
    for (size_t c = 0; c < 4; ++c) {
      line += cells[c];
      line.append(width[c] - cells[c].size() + 2, ' ');
    }
    line.append(width[4] - cells[4].size(), ' ');  // the size column is right-aligned
    line += cells[4];
    line.erase(line.find_last_not_of(' ') + 1);
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

void AddListCommand(CLI::App& app, int& status) {
  auto* cmd = app.add_subcommand("list", "List the items in the bin");
  auto json = std::make_shared<bool>(false);
  cmd->add_flag("--json", *json,
                "Print a JSON array: name, original_path, stored_path, date_deleted (ISO 8601 local time, "
                "or null), type, size (bytes, or null for a folder)");
  cmd->footer(
      "Example: emberbox list\n\n"
      "Lists the items of the bins of all fixed drives by name, with where each came from, when it\n"
      "was sent, its type and its size. Listing prepares each fixed drive's bin folder, X:\\EMBERIZE.");
  cmd->callback([&status, json] {
    std::setlocale(LC_TIME, "");
    CoInitialize(nullptr);
    store::PrepareBinFolders();
    std::vector<Row> rows = ReadBin();
    CoUninitialize();
    if (*json) {
      PrintJson(rows);
    } else if (rows.empty()) {
      // Only a person is told; a script reading the output gets nothing to parse.
      std::fputs("The bin is empty.\n", isatty(STDOUT_FILENO) ? stdout : stderr);
    } else {
      PrintTable(rows);
    }
    status = kExitOk;
  });
}

}  // namespace emberbox::cli
