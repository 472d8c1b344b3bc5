// emberbox integrate on|off|status: the bin in the Linux desktop of the current user
// (desktop/integrations.h), told line by line.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/module.h"
#include "desktop/integrations.h"

namespace emberbox::cli {

namespace {

using desktop::IntegrationMode;
using desktop::IntegrationResult;
using desktop::IntegrationState;

// Any mode other than on or off becomes kStatus; the IsMember check leaves status as the only
// other word. Runs all integrations, then prints one line per result.
int Run(const std::string& mode, bool tray) {
  const desktop::IntegrationRequest request{
      .mode = mode == "on" ? IntegrationMode::kOn : mode == "off" ? IntegrationMode::kOff : IntegrationMode::kStatus,
      .tray = tray,
      .library = ModuleInUse()};
  std::vector<IntegrationResult> results;
  std::string error;
  // A failure of the whole run prints only its error and returns kExitFailure, with no
  // per-integration lines.
  if (!desktop::RunIntegrations(request, &results, &error)) {
    std::cerr << "emberbox: " << error << "\n";
    return kExitFailure;
  }
  int status = kExitOk;
  for (const IntegrationResult& each : results) {
    // Status mode reports each state, showing kBroken as 'unknown', and never changes the exit
    // status.
    if (request.mode == IntegrationMode::kStatus) {
      std::cout << each.what << ": "
                << (each.state == IntegrationState::kInstalled ? "installed"
                    : each.state == IntegrationState::kBroken  ? "unknown"
                                                               : "not installed")
                << " (" << each.path << ")" << (each.detail.empty() ? "" : ": " + each.detail) << "\n";
      continue;
    }
    // The note is printed whether this result then fails or succeeds.
    if (!each.note.empty()) std::cerr << "emberbox: " << each.what << ": " << each.note << "\n";
    // A failed integration marks the run as failed, but the loop goes on so every integration is
    // reported.
    if (each.failed) {
      std::cerr << "emberbox: " << each.what << ": " << each.error << "\n";
      status = kExitFailure;
      continue;
    }
    // With on, a result that was installed and has no detail reads 'already installed'; with a
    // detail it reads 'installed'. With off, only results that were installed get a line.
    const bool was = each.state == IntegrationState::kInstalled;
    if (request.mode == IntegrationMode::kOn) {
      std::cout << each.what << (was && each.detail.empty() ? ": already installed" : ": installed") << " ("
                << each.path << ")\n";
    } else if (was) {
      std::cout << each.what << ": removed (" << each.path << ")\n";
    }
  }
  return status;
}

}  // namespace

void AddIntegrateCommand(CLI::App& app, int& status) {
  auto* cmd =
      app.add_subcommand("integrate", "Put \"Send to Emberbox\" into the desktop's file managers, or take it out");
  auto mode = std::make_shared<std::string>();
  // IsMember limits MODE to the three words that Run maps.
  cmd->add_option("MODE", *mode, "on, off or status")->required()->check(CLI::IsMember({"on", "off", "status"}));
  auto tray = std::make_shared<bool>(false);
  cmd->add_flag("--tray", *tray,
                "With on: also start the bin's panel icon (emberbox-explorer --tray) at login, from\n"
                "$XDG_CONFIG_HOME/autostart; off removes it");
  cmd->footer(
      "Example: emberbox integrate on\n\n"
      "For the current user: a Nautilus script ($XDG_DATA_HOME/nautilus/scripts), a Dolphin service\n"
      "menu ($XDG_DATA_HOME/kio/servicemenus), a Thunar custom action ($XDG_CONFIG_HOME/Thunar/uca.xml,\n"
      "the user's own actions kept as they are) and an application entry for the bin\n"
      "($XDG_DATA_HOME/applications). Each runs 'emberbox send --terminal' on the selection, with this\n"
      "program's own path: items on fixed drives move into the bin without a question; a send that has\n"
      "one (items on drives without a bin are shredded) asks it in a terminal window. 'off' removes only\n"
      "what 'on' wrote; a file of the same name that is not emberbox's own is left alone and reported,\n"
      "by 'on' and 'off' alike. A file that is a link is written and removed through it; the link stays.\n"
      "'status' says what is installed.\n\n"
      "Also the bin on the desktop: Emberbox.desktop in the desktop folder (xdg-user-dir DESKTOP),\n"
      "executable and marked trusted for GNOME where gio can, opening the bin's window\n"
      "(emberbox-explorer --bin) and sending the files dropped on it. Its icon is the bin's empty or full\n"
      "picture and follows the bin: whatever process changes the bin rewrites it. Where the icon theme\n"
      "lacks the two pictures, they go to $XDG_DATA_HOME/icons/hicolor/scalable/apps.");
  // mode and tray are shared_ptrs captured by value, so the callback reads them after parsing.
  cmd->callback([&status, mode, tray] { status = Run(*mode, *tray); });
}

}  // namespace emberbox::cli
