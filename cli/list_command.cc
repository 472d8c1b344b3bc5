// emberbox list: the bin's items as the bin's view lists them.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/assurance_json.h"
#include "cli/command.h"
#include "shred/assurance_summary.h"
#include "platform/files/find_file.h"
#include "platform/files/host_names.h"
#include "platform/files/paths.h"
#include "restore/drag_staging.h"
#include "view/item_columns.h"
#include "view/bin_rows.h"

namespace emberbox::cli {

namespace {

// Every field is zero-padded, so month 3 and day 5 give -03-05. The result has no time zone, and
// 32 bytes hold the 19 characters of a four-digit year plus the terminator.
std::string IsoDateTime(const view::DosFields& f) {
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
  return out;
}

// JSON holds only UTF-8 text: a host's name (or a path of them) that is not UTF-8 is shown in its
// Windows form, where each byte that is no UTF-8 is the private-use character U+F000 plus the byte.
// Nothing is lost, and 'restore' and 'shred' take that form too.
std::string JsonText(const std::string& host_form, const std::string& windows_form) {
  // Uses host_form when it is valid UTF-8, and windows_form otherwise.
  return platform::IsValidUtf8(host_form) ? host_form : windows_form;
}

// One object per row, in the order given. A folder gets a null size, a row without a date gets a
// null date_deleted, and unlisted appears only when it is true. One ShredAssessor serves every
// row.
void PrintJson(const std::vector<view::BinRow>& rows) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  platform::ShredAssessor assessor;
  for (const view::BinRow& row : rows) {
    out.push_back({{"name", JsonText(row.name, platform::WindowsNameOf(row.name))},
                   {"original_path", JsonText(platform::HostFormOfPath(row.original_path), row.original_path)},
                   {"stored_path", row.stored_path},
                   {"date_deleted", row.date ? nlohmann::ordered_json(IsoDateTime(*row.date)) : nlohmann::ordered_json()},
                   {"type", row.type_name},
                   {"size", row.is_file ? nlohmann::ordered_json(row.size) : nlohmann::ordered_json()}});
    if (row.unlisted) out.back()["unlisted"] = true;
    // Each row's stored item is examined here, so the JSON output costs one assessment per item.
    out.back()["shred_assurance"] = AssuranceJson(shred::AssessItem(row.stored_path, assessor));
  }
  // stored_path does not pass through JsonText. The replace handler makes dump substitute invalid
  // UTF-8 instead of throwing.
  std::cout << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

// All cells, header included, are built first, so the column widths cover every row.
void PrintTable(const std::vector<view::BinRow>& rows) {
  using Cells = std::vector<std::string>;
  std::vector<Cells> table{{"#", "Name", "Original location", "Date Deleted", "Type", "Size"}};
  for (const view::BinRow& row : rows) {
    // Unlisted rows show - in the number column.
    const std::string number = row.unlisted ? "-" : std::to_string(row.number);
    if (row.unlisted) {
      table.push_back({number, row.name, "(not in the index)", row.date ? view::ShortDateTimeText(*row.date) : "",
                       row.type_name, row.is_file ? view::SizeColumnText(row.size) : ""});
    } else if (row.is_file) {
      table.push_back({number, row.name, view::ShownLocation(row),
                       row.date ? view::ShortDateTimeText(*row.date) : "", row.type_name, view::SizeColumnText(row.size)});
    } else {
      // A row that is neither unlisted nor a file shows only its number, name and type.
      table.push_back({number, row.name, "", "", row.type_name, ""});
    }
  }
  constexpr size_t kColumns = 6;
  size_t width[kColumns] = {};
  for (const Cells& cells : table) {
    // Widths are byte counts of the cell strings.
    for (size_t c = 0; c < kColumns; ++c) width[c] = std::max(width[c], cells[c].size());
  }
  for (const Cells& cells : table) {
    // The row number and the size are right-aligned, the rest left-aligned.
    std::string line(width[0] - cells[0].size(), ' ');
    line += cells[0] + "  ";
    // Each middle column is padded to its width plus a two-space gap. For example, a column 4 wide
    // holding "Name" gets two spaces after it.
    for (size_t c = 1; c + 1 < kColumns; ++c) {
      line += cells[c];
      line.append(width[c] - cells[c].size() + 2, ' ');
    }
    line.append(width[kColumns - 1] - cells[kColumns - 1].size(), ' ');
    line += cells[kColumns - 1];
    // Trims the padding left when a row's last cells are empty, such as a folder's empty size.
    line.erase(line.find_last_not_of(' ') + 1);
    std::printf("%s\n", line.c_str());
  }
}

// Defaults: table output, name order, no drive or name filter, indexed items only.
struct ListArguments {
  bool json = false, all = false;
  std::string sort = "name";
  std::string drive, name;
};

// The rows as asked for: filtered by drive and name, sorted (the row numbers stay those of the name
// order, which shred and restore take).
std::vector<view::BinRow> Select(const ListArguments& a) {
  // As the bin's view does as it opens: what a drag whose process has gone left staged is listed again.
  restore::PutBackStagedItems();
  // Rows are read only after staged items are put back, so those items appear in this listing.
  std::vector<view::BinRow> rows = view::ReadBinRows();
  // With --all, the unlisted rows are added after the indexed ones, before filtering and sorting.
  if (a.all) {
    std::vector<view::BinRow> unlisted = view::UnlistedRows(rows);
    rows.insert(rows.end(), unlisted.begin(), unlisted.end());
  }
  // Compares the first character of stored_path with the first character of --drive, ignoring
  // case. For example, --drive d: keeps rows whose stored path starts with D or d.
  std::erase_if(rows, [&a](const view::BinRow& row) {
    if (!a.drive.empty() && std::toupper(static_cast<unsigned char>(row.stored_path[0])) !=
                                std::toupper(static_cast<unsigned char>(a.drive[0]))) {
      return true;
    }
    // An empty pattern keeps every name.
    return !a.name.empty() && !platform::MatchesWildcard(a.name.c_str(), row.name.c_str());
  });
  static const std::map<std::string, view::RowOrder> kOrders = {{"name", view::RowOrder::kName},
                                                                 {"date", view::RowOrder::kDate},
                                                                 {"size", view::RowOrder::kSize},
                                                                 {"location", view::RowOrder::kLocation}};
  // at cannot throw here, because IsMember limits --sort to these four keys.
  view::SortBinRows(rows, kOrders.at(a.sort));
  return rows;
}

}  // namespace

void AddListCommand(CLI::App& app, int& status) {
  auto* cmd = app.add_subcommand("list", "List the items in the bin");
  auto a = std::make_shared<ListArguments>();
  cmd->add_flag("--json", a->json,
                "Print a JSON array: name, original_path, stored_path, date_deleted (ISO 8601 local time, "
                "or null), type, size (bytes, or null for a folder), shred_assurance (guaranteed, and the reasons "
                "overwriting may leave old data behind: unknown_file_systems names them for an unknown file "
                "system, error says why an item could not be examined). A name that is not UTF-8 is shown in "
                "its Windows form (U+F080..U+F0FF for its stray bytes)");
  cmd->add_option("--sort", a->sort, "name (default), date (newest first), size (largest first) or location")
      ->check(CLI::IsMember({"name", "date", "size", "location"}));
  cmd->add_option("--drive", a->drive, "Only the items in this drive's bin")->type_name("LETTER")
      ->check([](const std::string& v) {
        return v.size() >= 1 && v.size() <= 2 && std::isalpha(static_cast<unsigned char>(v[0])) &&
                       (v.size() == 1 || v[1] == ':')
                   ? std::string()
                   : std::string("a drive letter, such as C or C:");
      });
  cmd->add_option("--name", a->name, "Only the items whose name matches this pattern (* and ?, any case)")
      ->type_name("GLOB");
  cmd->add_flag("--all", a->all, "Also what lies in the bin folders without an index pair ('emberbox empty' shreds it too)");
  cmd->footer(
      "Examples:\n"
      "  emberbox list\n"
      "  emberbox list --sort date --name '*.doc'\n\n"
      "Lists the items of the bins of all fixed drives by name, with where each came from, when it\n"
      "was sent, its type and its size. The row numbers are what 'shred' and 'restore' take; they\n"
      "follow the name order whatever the sort. Listing prepares each fixed drive's bin folder and puts\n"
      "back what a drag out of the bin, cut short, left staged.");
  cmd->callback([&status, a] {
    // Sets LC_TIME from the environment before any date is formatted.
    std::setlocale(LC_TIME, "");
    std::vector<view::BinRow> rows = Select(*a);
    if (a->json) {
      PrintJson(rows);
    } else if (rows.empty()) {
      // Only a person is told; a script reading the output gets nothing to parse.
      std::fputs("The bin is empty.\n", isatty(STDOUT_FILENO) ? stdout : stderr);
    } else {
      PrintTable(rows);
    }
    // An empty bin is still a success.
    status = kExitOk;
  });
}

}  // namespace emberbox::cli
