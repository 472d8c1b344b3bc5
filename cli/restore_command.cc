// emberbox restore: items of the bin back to where they came from, or into a folder.
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/module.h"
#include "platform/files/file_attributes.h"
#include "platform/files/host_names.h"
#include "platform/files/paths.h"
#include "platform/ui/control.h"
#include "platform/ui/message_box.h"
#include "restore/restore_items.h"
#include "store/bin_folders.h"
#include "store/shred_item.h"
#include "view/bin_rows.h"
#include "cli/terminal.h"

namespace emberbox::cli {

namespace {

// These fields are the targets CLI11 writes the options into; `to` empty means each item goes back
// to its original place.
struct RestoreArguments {
  std::vector<std::string> items;
  bool replace = false, recycled = false, dry_run = false;
  std::string to;
};

// A Windows path as a person names it: with the host's names.
std::string Shown(const std::string& path) { return platform::HostFormOfPath(path); }

// What the restore will do with an item, as the restore itself plans it, in words.
std::string PlanText(const restore::RestoreStep& step, const RestoreArguments& a) {
  // The recycled check comes before the plan, so without --recycled such an item is reported as
  // staying whatever its plan says.
  if (step.recycled && !a.recycled) {
    return "would stay in the bin: it came from the Recycle Bin (--recycled restores it)";
  }
  const std::string target = Shown(step.target);
  switch (step.plan) {
    case restore::RestorePlan::kMove: return "would be restored to " + target;
    case restore::RestorePlan::kAskReplace:
      // The same kAskReplace plan reads differently with and without --replace, because that flag
      // is what answers the replace question.
      return a.replace ? "would replace the file at " + target
                       : "would stay in the bin: a file is in the way at " + target + " (--replace replaces it)";
    case restore::RestorePlan::kKeptFolder: return "would stay in the bin: a folder is in the way at " + target;
    case restore::RestorePlan::kKeptInBin: return "would stay in the bin: its way back leads into a bin folder";
    case restore::RestorePlan::kKeptBadName: return "would stay in the bin: its old name is no name a file can have";
  }
  // Reached only if the plan holds a value that no case above names.
  return "";
}

int Restore(const RestoreArguments& a) {
  // An item not in the bin is told and the others are restored all the same.
  std::vector<view::BinRow> found;
  std::vector<std::string> unknown;
  // A false return only sets the exit status; the rows that were found are still planned and
  // restored.
  int status = view::FindBinRows(a.items, &found, &unknown) ? kExitOk : kExitFailure;
  for (const std::string& message : unknown) std::cerr << "emberbox: " << message << "\n";
  std::string folder, error;
  if (!a.to.empty()) {
    // The last link is followed, so a --to naming a symlink to a folder resolves to that folder
    // itself.
    if (!platform::HostToWindowsPath(a.to, &folder, &error, platform::LastLink::kFollowed)) {
      std::cerr << "emberbox: " << a.to << ": " << error << "\n";
      return kExitUsage;
    }
    // INVALID_FILE_ATTRIBUTES covers a missing path; an existing file fails the directory test.
    // Both are usage errors.
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      std::cerr << "emberbox: " << a.to << " is not a folder\n";
      return kExitUsage;
    }
    // A target inside a bin folder is refused before any item is moved.
    if (store::IsInBinFolder(folder)) {
      std::cerr << "emberbox: " << a.to << " is inside a bin folder; restore into a folder of your own\n";
      return kExitUsage;
    }
  }
  std::vector<restore::RestoreItem> items;
  // The items keep the order of `found`, so found[i], items[i], steps[i] and outcomes[i] all
  // describe the same item.
  for (const view::BinRow& row : found) items.push_back({row.original_path, row.stored_path});
  // The plan is made before the dry-run test, so the dry run and the real restore report the same
  // targets. An empty `folder` plans the original places.
  const std::vector<restore::RestoreStep> steps = restore::PlanRestore(items, folder);
  if (a.dry_run) {
    // The dry run returns here, before the answers, the terminal or the library are set up, so
    // nothing is changed.
    for (size_t i = 0; i < items.size(); ++i) std::cout << found[i].name << ": " << PlanText(steps[i], a) << "\n";
    return status;
  }
  // Prefilled answers keyed by the question's caption: --replace answers the replace question with
  // mrOk, and --recycled answers the Recycle Bin question with IDYES.
  std::map<std::string, int> answers;
  if (a.replace) answers["Confirm File Replace"] = platform::ui::mrOk;
  if (a.recycled) answers[restore::kRecycledCaption] = IDYES;
  UseTerminal(false, answers);
  LoadModuleForIcon();
  std::vector<restore::RestoreOutcome> outcomes =
      folder.empty() ? restore::RestoreItems(items) : restore::RestoreItemsTo(items, folder);
  for (size_t i = 0; i < outcomes.size(); ++i) {
    if (outcomes[i] == restore::RestoreOutcome::kRestored) {
      // The printed destination is the planned target for this item, not one read back after the
      // move.
      std::cout << "restored: " << found[i].name << " -> " << Shown(steps[i].target) << "\n";
    } else {
      std::cerr << found[i].name << ": " << restore::OutcomeText(outcomes[i]) << "\n";
      // Any item that did not come out as kRestored turns the exit status to 1, while the
      // remaining items are still reported.
      status = kExitFailure;
    }
  }
  return status;
}

}  // namespace

void AddRestoreCommand(CLI::App& app, int& status) {
  auto* cmd = app.add_subcommand("restore", "Move items of the bin back to where they came from");
  // The arguments live in a shared_ptr because the options hold references to its fields; the
  // callback's copy keeps it alive after this function returns.
  auto a = std::make_shared<RestoreArguments>();
  // required() means at least one ITEM must be given; several may be given.
  cmd->add_option("ITEM", a->items, "A row number of 'emberbox list', a stored path, or a name")->required();
  cmd->add_flag("--replace", a->replace, "Replace a file that is in the way, without asking");
  cmd->add_flag("--recycled", a->recycled, "Restore items that came from the Recycle Bin, without asking");
  cmd->add_option("--to", a->to, "Restore into this folder instead, under the items' old names")->type_name("DIR");
  cmd->add_flag("--dry-run", a->dry_run, "Tell what would happen and change nothing");
  cmd->footer(
      "Examples:\n"
      "  emberbox restore 3                   row 3 of 'emberbox list', back where it came from\n"
      "  emberbox restore report.doc --to ~/Desktop\n"
      "  emberbox restore 1 2 --dry-run\n\n"
      "A file in the way is replaced only when you answer Yes (or give --replace); without a terminal\n"
      "the answer is No. Each item's outcome is printed; the exit status is 1 when any item stayed.");
  cmd->callback([&status, a] { status = Restore(*a); });
}

}  // namespace emberbox::cli
