// The bin's item list as its view shows it (and the command line prints it): one row per listed item,
// in the view's order (by name), its other orders, and the items a person names, found among the rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "view/item_columns.h"

namespace emberbox::platform::ui {
class TerminalBackend;
}

namespace emberbox::view {

// What the bin's record of an item holds that the command line shows or acts on.
struct BinRow {
  int number = 0;  // 1, 2, ... as `emberbox list` numbers the rows
  std::string name;           // the record's DisplayName as the host names it (what a person sees)
  std::string original_path;  // a Windows path; "" for an unlisted item
  std::string stored_path;
  std::string type_name;
  int icon_index = 0;
  bool is_file = false;
  std::int64_t size = -1;                // bytes, files only
  std::optional<DosFields> date;  // of deletion, files only
  bool unlisted = false;                 // lies in a bin folder without an index pair (number 0)
};

// Prepares the bin folders and lists the bin, sorted and numbered by name.
std::vector<BinRow> ReadBinRows();

// Prepares the bin folders and counts the rows ReadBinRows would list.
size_t CountBinRows();

// What lies in the bin folders that no listed row stands for, as rows of their own (no original path).
std::vector<BinRow> UnlistedRows(const std::vector<BinRow>& listed);

// Prepares the bin folders and finds the listed item each of `items` names: a row number (as
// ReadBinRows numbers them), a stored path, or a name that only one row has (compared ignoring case,
// as the host names it or as its Windows name).
// Only the found rows are made, with their paths and names (and their number when one was needed), in
// the order the items name them, each once. An item that matches no row or several gets a message that
// names it in `errors`, and the others are found all the same. True when every item was found.
bool FindBinRows(const std::vector<std::string>& items, std::vector<BinRow>* found, std::vector<std::string>* errors);

// The orders the list can be shown in. The row numbers stay those of the name order.
enum class RowOrder {
  kName,      // as read: by name
  kDate,      // the newest first (rows without a date last)
  kSize,      // the largest first (folders last)
  kLocation,  // by original location, as the host names it, ignoring case
};

// Puts `rows` in `order`, keeping the name order among rows that compare equal.
void SortBinRows(std::vector<BinRow>& rows, RowOrder order);

// Where a row's item came from as a person names it: its original location with the host's names.
std::string ShownLocation(const BinRow& row);

}  // namespace emberbox::view
