// emberbox import-trash: items of the desktop's trash moved into the bin (desktop/trash_import.h), told
// as they go.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/module.h"
#include "desktop/trash_import.h"
#include "restore/bin_icon.h"

namespace emberbox::cli {

namespace {

// An empty list means every trashed item. The counts decide the exit status.
int ImportTrash(const std::vector<std::string>& wanted) {
  const desktop::TrashImportCounts counts =
      desktop::ImportTrash(wanted, [](desktop::TrashEvent event, const std::string& text) {
        if (event == desktop::TrashEvent::kImported) {
          std::cout << "Imported " << text << "\n";
        } else {
          std::cerr << "emberbox: " << text << "\n";
        }
      });
  // The icon is refreshed only when something entered the bin, and LoadModuleForIcon is called
  // before UpdateIcon.
  if (counts.imported > 0) {
    LoadModuleForIcon();
    restore::UpdateIcon();
  }
  // Said only when no items were named and nothing was imported or left behind.
  if (wanted.empty() && counts.imported == 0 && counts.left == 0) std::cerr << "The trash is empty.\n";
  if (counts.left > 0) std::cerr << counts.left << " item(s) left in the trash.\n";
  // Any item left in the trash or any named item not found gives kExitFailure.
  return counts.left > 0 || counts.not_found > 0 ? kExitFailure : kExitOk;
}

}  // namespace

void AddImportTrashCommand(CLI::App& app, int& status) {
  auto* cmd = app.add_subcommand("import-trash", "Move items of the desktop's trash into the bin");
  auto items = std::make_shared<std::vector<std::string>>();
  cmd->add_option("ITEM", *items, "Trashed items, by their name in the trash or their original path (default: all)");
  cmd->footer(
      "Example: emberbox import-trash ~/Documents/old-report.doc\n\n"
      "Reads the desktop's trash (~/.local/share/Trash, or $XDG_DATA_HOME/Trash, and the .Trash/UID and\n"
      ".Trash-UID folders at the top of mounted drives) and moves each item into the bin of the drive it\n"
      "was trashed from, recorded with its original path and date of deletion: it can then be restored\n"
      "to where it first was, or shredded. Items are renamed into the bin, never copied: an item on\n"
      "another file system than that bin, or whose original place is on no drive or on a drive without a\n"
      "bin, stays in the trash and is told on stderr, as is an item whose .trashinfo is missing, broken\n"
      "or no plain file (a FIFO, a link), and one in a drive's trash whose Path names a place outside\n"
      "that drive. A relative Path is relative to the drive's top folder, or for the home trash to\n"
      "$XDG_DATA_HOME. The trash's .trashinfo and directorysizes entries of each imported item are\n"
      "removed.\n"
      "The exit status is 1 when any item was left.");
  // items is a shared_ptr so the vector outlives this function and can be filled for the callback.
  cmd->callback([&status, items] { status = ImportTrash(*items); });
}

}  // namespace emberbox::cli
