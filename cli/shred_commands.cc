// emberbox empty and emberbox shred: destroying what lies in the bin, for good.
#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/module.h"
#include "cli/still_there.h"
#include "platform/files/file_attributes.h"
#include "platform/files/host_names.h"
#include "platform/files/paths.h"
#include "platform/files/resolution_scope.h"
#include "platform/ui/message_box.h"
#include "platform/ui/terminal_backend.h"
#include "restore/drag_staging.h"
#include "settings/settings.h"
#include "shred/shred_all.h"
#include "shred/shred_run.h"
#include "platform/files/file_time.h"
#include "store/bin_folders.h"
#include "store/deletion_age.h"
#include "view/bin_rows.h"
#include "cli/terminal.h"

namespace emberbox::cli {

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Tells what the run's read-backs and discards achieved, one line each.
void ReportAssurance(const shred::ShredReport& report) {
  std::string text = shred::ShredAssuranceOutcomeText(report);
  for (char& c : text) {
    if (c == '\r') c = '\n';
  }
  if (!text.empty()) std::cerr << text << "\n";
}

// Tells what became of each path after a run; the exit status is 1 when anything is left.
int Report(const std::vector<std::string>& paths, const std::vector<std::string>& names) {
  std::vector<size_t> left;
  // Each path's folder is resolved once; names are compared ignoring case, as the paths find them.
  std::map<std::string, std::string> hosts;  // by upper-cased Windows folder; "" when it is not there
  std::vector<PathInFolder> found(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    const size_t cut = paths[i].find_last_of('\\');
    if (cut == std::string::npos) continue;
    const std::string folder = paths[i].substr(0, cut);
    auto [it, added] = hosts.try_emplace(platform::UpperCase(folder));
    if (added && !platform::ResolveExistingPath(folder, &it->second)) it->second.clear();
    if (!it->second.empty()) found[i] = {it->second, platform::UpperCase(paths[i].substr(cut + 1))};
  }
  const std::vector<bool> there = StillThere(
      found, [&paths](size_t i) { return Exists(paths[i]); },
      [](const std::string& name) { return platform::UpperCase(platform::WindowsNameOf(name)); });
  for (size_t i = 0; i < paths.size(); ++i) {
    if (there[i]) left.push_back(i);
  }
  if (left.size() == paths.size()) {
    std::cerr << "Nothing was shredded.\n";
    return kExitFailure;
  }
  for (size_t i : left) std::cerr << "emberbox: " << names[i] << " was not shredded and stays in the bin\n";
  std::cerr << "Shredded " << paths.size() - left.size() << " of " << paths.size() << " item(s).\n";
  return left.empty() ? kExitOk : kExitFailure;
}

struct EmptyArguments {
  bool yes = false;
  std::optional<int> passes;
  std::optional<int> fill;
  bool keep = false;
  bool progress = false, no_progress = false;
  bool verify = false;
  std::optional<int> older_than;  // days
};

int Empty(const EmptyArguments& a) {
  platform::ui::TerminalBackend* terminal = UseTerminal(a.yes);
  platform::ResolutionScope resolutions;  // the bin folders are resolved once for all the items
  store::PrepareBinFolders();
  restore::PutBackStagedItems();  // what a gone drag left staged is shredded with the rest
  std::vector<std::string> entries = store::BinEntries();
  if (entries.empty()) {
    std::cerr << "The bin is empty.\n";
    return kExitOk;
  }
  if (a.older_than) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    entries = store::BinEntriesDeletedBefore(*a.older_than, now);
    if (entries.empty()) {
      std::cerr << "Nothing in the bin has been there longer than " << *a.older_than << " day(s).\n";
      return kExitOk;
    }
  }
  // Without any option the settings decide; with one, a whole options record is passed, the rest of
  // it from the settings and the run's own defaults. The settings are only looked at here: until the
  // question is answered Yes nothing may change, and the run itself stores what it must.
  std::optional<shred::TShredOptions> options;
  if (a.passes || a.fill || a.keep || a.progress || a.no_progress) {
    const settings::ShredRunSettings stored = settings::PeekShredRunSettings();
    // The stored count as the run takes it: none or fewer is no pass, and the record holds 65535 at most.
    const LONG passes = a.passes ? *a.passes : std::clamp<LONG>(stored.pass_count, 0, 65535);
    options = shred::TShredOptions{static_cast<std::uint16_t>(passes), static_cast<std::uint8_t>(a.keep ? 0 : 1),
                                   static_cast<std::uint8_t>(a.fill ? *a.fill : 0),
                                   static_cast<std::uint8_t>(a.progress ? 1 : a.no_progress ? 0 : stored.show_progress)};
  }
  if (a.verify || a.older_than) {
    // The export has neither read-backs nor a choice of items: such a run is the export's run made in
    // this process, over the items chosen, and its report tells what the read-backs and discards
    // achieved.
    const shred::ShredRunExtras extras{a.verify ? shred::VerifyPasses::kLastPass : shred::VerifyPasses::kNo};
    shred::ShredReport report;
    LoadModuleForIcon();
    shred::ShredItems(entries, true, options ? &*options : nullptr, &report, &extras);
    ReportAssurance(report);
  } else {
    // As the host suite does it: through the module's export.
    ModuleExports module;
    std::string error;
    if (!LoadModule(&module, &error)) {
      std::cerr << "emberbox: " << error << "\n";
      return kExitFailure;
    }
    std::optional<EmberboxShredOptions> passed;
    if (options) passed = EmberboxShredOptions{options->Passes, options->DeleteFiles, options->FillByte, options->ShowProgress};
    module.ShredAllItems(passed ? &*passed : nullptr);
  }
  if (a.keep) {
    if (terminal->AnswerGiven(shred::kShredQuestionCaption) != IDYES) {
      std::cerr << "Nothing was overwritten.\n";
      return kExitFailure;
    }
    // The run names what it could not overwrite in its notice, shown above.
    if (terminal->AnswerGiven(shred::kShredReportCaption) != 0) {
      std::cerr << "Not every item in the bin was overwritten (see above).\n";
      return kExitFailure;
    }
    if (options->Passes == 0) {
      std::cerr << "Nothing was overwritten: the pass count is 0; the items stay in the bin (--keep).\n";
      return kExitOk;
    }
    std::cerr << "Overwrote the items in the bin; they stay there (--keep).\n";
    return kExitOk;
  }
  return Report(entries, entries);
}

}  // namespace

void AddShredCommands(CLI::App& app, int& status) {
  auto* empty = app.add_subcommand("empty", "Shred everything in the bins of all drives, for good");
  auto e = std::make_shared<EmptyArguments>();
  empty->add_flag("-y,--yes", e->yes, "Answer Yes to the confirmation");
  empty->add_option("--passes", e->passes, "Overwrite passes per file (default: the options' pass count)")
      ->check(CLI::Range(0, 65535))
      ->type_name("N");
  empty->add_option("--fill", e->fill, "The byte every pass writes, 0 to 255 (default 0)")
      ->check(CLI::Range(0, 255))
      ->type_name("BYTE");
  empty->add_flag("--keep", e->keep, "Overwrite the files but keep them in the bin");
  auto* progress = empty->add_flag("--progress", e->progress, "Show the progress bar (default: as the options say)");
  empty->add_flag("--no-progress", e->no_progress, "Do not show the progress bar")->excludes(progress);
  empty->add_flag("--verify", e->verify,
                  "Read each file's last pass back from the device and compare it before deleting; a file "
                  "that differs keeps its item in the bin");
  empty->add_option("--older-than", e->older_than,
                    "Shred only the items deleted more than DAYS days ago (a folder: since its move into the bin)")
      ->check(CLI::Range(1, store::kMaxAgeDays))
      ->type_name("DAYS");
  empty->footer(
      "Examples:\n"
      "  emberbox empty --yes --passes 3\n"
      "  emberbox empty --older-than 30     what has been in the bin longer than 30 days\n\n"
      "Everything in every bin folder is shredded, also what no index lists: each file is overwritten,\n"
      "cut to length 0, re-dated and deleted; then the folders go. Without a terminal and without\n"
      "--yes the question is answered No and nothing happens.\n\n"
      "--older-than DAYS shreds only the items deleted more than DAYS times 24 hours ago, with the same\n"
      "question, passes, progress and report. A file is dated by its Date Deleted in 'emberbox list'.\n"
      "A folder has no date there: it is dated by its own change time, which its move into the bin\n"
      "set (a folder's last-write time is often far older than its deletion and is not used).\n"
      "'emberbox autoempty on DAYS' runs this every day.\n\n"
      "Before the question, the items whose overwriting cannot be guaranteed to destroy the old data\n"
      "(copy-on-write file systems, reflinks, solid-state and thin devices...) are counted, one line per\n"
      "reason. On a device that takes discards, each file's blocks are discarded before it is deleted.");
  empty->callback([&status, e] { status = Empty(*e); });

  auto* shred = app.add_subcommand("shred", "Shred items in the bin, for good");
  auto items = std::make_shared<std::vector<std::string>>();
  auto yes = std::make_shared<bool>(false);
  auto verify = std::make_shared<bool>(false);
  shred->add_option("ITEM", *items, "A row number of 'emberbox list', a stored path, or a name")->required();
  shred->add_flag("-y,--yes", *yes, "Answer Yes to the confirmation");
  shred->add_flag("--verify", *verify,
                  "Read each file's last pass back from the device and compare it before deleting; a file "
                  "that differs keeps its item in the bin");
  shred->footer(
      "Examples:\n"
      "  emberbox shred 2 5                  rows 2 and 5 of 'emberbox list'\n"
      "  emberbox shred report.doc           the one item called report.doc\n"
      "  emberbox shred 'C:\\EMBERIZE\\C4.doc'  by its stored path\n\n"
      "The pass count and the progress bar come from 'emberbox options'. Before the question, the\n"
      "items whose overwriting cannot be guaranteed to destroy the old data are counted, one line per\n"
      "reason; 'emberbox list --json' shows the reasons of each item.");
  shred->callback([&status, items, yes, verify] {
    // An item not in the bin is told and the others are shredded all the same.
    std::vector<view::BinRow> found;
    std::vector<std::string> unknown;
    const bool all_found = view::FindBinRows(*items, &found, &unknown);
    for (const std::string& message : unknown) std::cerr << "emberbox: " << message << "\n";
    if (found.empty()) {
      status = kExitFailure;
      return;
    }
    std::vector<std::string> paths, names;
    for (const view::BinRow& row : found) {
      paths.push_back(row.stored_path);
      names.push_back(row.name);
    }
    UseTerminal(*yes);
    const shred::ShredRunExtras extras{*verify ? shred::VerifyPasses::kLastPass : shred::VerifyPasses::kNo};
    shred::ShredReport report;
    LoadModuleForIcon();
    shred::ShredItems(paths, true, nullptr, &report, &extras);
    ReportAssurance(report);
    status = Report(paths, names);
    if (!all_found) status = kExitFailure;
  });
}

}  // namespace emberbox::cli
