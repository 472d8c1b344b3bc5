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

#include "cli/bin_rows.h"
#include "cli/command.h"
#include "view/item_columns.h"

namespace emberbox::cli {

namespace {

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

void PrintJson(const std::vector<BinRow>& rows) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const BinRow& row : rows) {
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

void PrintTable(const std::vector<BinRow>& rows) {
  using Cells = std::vector<std::string>;
  std::vector<Cells> table{{"#", "Name", "Original location", "Date Deleted", "Type", "Size"}};
  for (const BinRow& row : rows) {
    const store::TShredItem& r = row.record;
    if (row.is_file) {
      table.push_back({std::to_string(row.number), r.DisplayName, view::OriginalLocation(r.OriginalPath),
                       row.date ? ShortDateTime(*row.date) : "", r.TypeName, view::SizeColumnText(row.size)});
    } else {
      table.push_back({std::to_string(row.number), r.DisplayName, "", "", r.TypeName, ""});
    }
  }
  constexpr size_t kColumns = 6;
  size_t width[kColumns] = {};
  for (const Cells& cells : table) {
    for (size_t c = 0; c < kColumns; ++c) width[c] = std::max(width[c], cells[c].size());
  }
  for (const Cells& cells : table) {
    // The row number and the size are right-aligned, the rest left-aligned.
    std::string line(width[0] - cells[0].size(), ' ');
    line += cells[0] + "  ";
    for (size_t c = 1; c + 1 < kColumns; ++c) {
      line += cells[c];
      line.append(width[c] - cells[c].size() + 2, ' ');
    }
    line.append(width[kColumns - 1] - cells[kColumns - 1].size(), ' ');
    line += cells[kColumns - 1];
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
    std::vector<BinRow> rows = ReadBinRows();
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
