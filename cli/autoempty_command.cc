// emberbox autoempty on DAYS|off|status: the bin that empties itself, every day, of what has been in
// it longer than DAYS days (desktop/auto_empty.h).
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "desktop/auto_empty.h"
#include "settings/auto_empty_record.h"
#include "store/deletion_age.h"

namespace emberbox::cli {

namespace {

using desktop::AutoEmptyState;

int Status() {
  const desktop::AutoEmptyUnits units = desktop::UserAutoEmptyUnits();
  const AutoEmptyState state = desktop::ReadAutoEmpty(units);
  // The state is passed to RecordAutoEmpty before anything is printed, whatever its kind.
  desktop::RecordAutoEmpty(state);
  // Only kForeign and kBroken end in kExitFailure; off, on and incomplete are all valid answers
  // and exit 0.
  switch (state.kind) {
    case AutoEmptyState::Kind::kOff:
      std::cout << "off: the bin does not empty itself ('emberbox autoempty on DAYS' switches it on)\n";
      break;
    case AutoEmptyState::Kind::kOn:
      std::cout << "on: every day, what has been in the bin longer than " << state.days << " days is shredded\n"
                << "  timer:   " << units.timer << "\n"
                << "  service: " << units.service << " (runs " << state.program << ")\n"
                << "  what it did: journalctl --user -u emberbox-autoempty\n";
      // A detail next to kOn is shown as something that 'autoempty on DAYS' with the same days
      // brings up to date.
      if (!state.detail.empty()) {
        std::cout << "  " << state.detail << ": 'emberbox autoempty on " << state.days << "' brings it up to date\n";
      }
      break;
    case AutoEmptyState::Kind::kIncomplete:
      std::cout << "off: " << state.detail << " ('emberbox autoempty on DAYS' completes it, 'off' removes it)\n";
      break;
    case AutoEmptyState::Kind::kForeign:
    case AutoEmptyState::Kind::kBroken:
      std::cout << "unknown: " << state.detail << "\n";
      return kExitFailure;
  }
  return kExitOk;
}

// `on` picks TurnAutoEmptyOn with `days`; off ignores `days`.
int Switch(bool on, int days) {
  const desktop::AutoEmptyUnits units = desktop::UserAutoEmptyUnits();
  std::vector<std::string> said;
  std::string error;
  const bool done = on ? desktop::TurnAutoEmptyOn(units, days, &said, &error)
                       : desktop::TurnAutoEmptyOff(units, &said, &error);
  // What the switch said is printed even when it failed, ahead of the error, so partial work is
  // still visible.
  for (const std::string& line : said) std::cout << line << "\n";
  if (!done) {
    std::cerr << "emberbox: " << error << "\n";
    return kExitFailure;
  }
  // Off passes 0 as the days; 'autoempty on 30' prints AutoEmptyLine(30).
  std::cout << settings::AutoEmptyLine(on ? days : 0) << ".\n";
  return kExitOk;
}

}  // namespace

void AddAutoEmptyCommand(CLI::App& app, int& status) {
  auto* cmd = app.add_subcommand("autoempty", "Let the bin empty itself every day of what it has held longer than some days");
  // Held in shared pointers because CLI11 writes the parsed values into them and the callback,
  // which outlives this function, reads them through its copies.
  auto mode = std::make_shared<std::string>();
  auto days = std::make_shared<int>(0);
  cmd->add_option("MODE", *mode, "on, off or status")->required()->check(CLI::IsMember({"on", "off", "status"}));
  cmd->add_option("DAYS", *days, "With on: shred what has been in the bin longer than DAYS days")
      ->check(CLI::Range(1, store::kMaxAgeDays));
  cmd->footer(
      "Examples:\n"
      "  emberbox autoempty on 30    every day, shred what has been in the bin longer than 30 days\n"
      "  emberbox autoempty off\n\n"
      "'on' writes a systemd user timer and its service into $XDG_CONFIG_HOME/systemd/user and enables\n"
      "the timer: once a day (or soon after the computer starts, when it was off at that time) it runs\n"
      "'emberbox empty --older-than DAYS --yes --no-progress' with this program's own path, and with\n"
      "EMBERBOX_HOME and EMBERBOX_DRIVES as they are set now. What it shredded is in the user's journal\n"
      "(journalctl --user -u emberbox-autoempty). Where the user's service manager runs it is told at\n"
      "once; otherwise the timer starts at the next login. 'on' again changes the days. 'off' removes\n"
      "exactly what 'on' wrote; a unit of the same name that is not emberbox's own is left alone.\n"
      "'status' says whether it is on, after how many days, and what it runs. 'emberbox options' and the\n"
      "options window show it too.");
  // `status` is captured by reference: the caller's int must outlive parsing.
  cmd->callback([&status, cmd, mode, days] {
    // The count, not the value, tells whether DAYS was given, since its default 0 is not a value
    // it accepts.
    const bool has_days = cmd->count("DAYS") > 0;
    // For example 'on' alone fails with "on needs DAYS" and 'status 5' with "DAYS goes only with
    // on", both exiting kExitUsage.
    if ((*mode == "on") != has_days) {
      std::cerr << "emberbox autoempty: " << (has_days ? "DAYS goes only with on" : "on needs DAYS")
                << "\nRun with --help for more information.\n";
      status = kExitUsage;
      return;
    }
    status = *mode == "status" ? Status() : Switch(*mode == "on", *days);
  });
}

}  // namespace emberbox::cli
