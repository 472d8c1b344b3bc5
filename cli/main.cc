// emberbox: the command line of the Emberbox secure-delete bin.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "desktop/bin_launcher.h"
#include "platform/base/process_heap.h"

#ifndef EMBERBOX_VERSION
#define EMBERBOX_VERSION "0.0.0"
#endif

namespace {

// The edit distance between two words.
size_t Distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The command nearest to `word`, when one is near enough to be what was meant.
std::string NearestName(const std::string& word, CLI::App& app) {
  std::string best;
  size_t best_distance = 3;
  for (const CLI::App* command : app.get_subcommands({})) {
    size_t d = Distance(word, command->get_name());
    if (d < best_distance) best = command->get_name(), best_distance = d;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // A command reads the bin's index files and folders once or twice and exits: memory it frees is kept
  // for the next read instead of going back to the system and being faulted in again.
  emberbox::platform::PrepareProcessHeap();
  using namespace emberbox::cli;
  // A command that changes the bin brings the user's desktop launcher to its picture.
  emberbox::desktop::FollowBinIconOnDesktop();
  CLI::App app{
      "Emberbox: a secure-delete bin. Items sent to the bin are moved into a hidden bin folder on their\n"
      "own drive; from there they are restored, or shredded: overwritten, truncated and deleted for good.",
      "emberbox"};
  app.set_version_flag("--version", "emberbox " EMBERBOX_VERSION);
  app.require_subcommand(1);
  app.footer(
      "The machine's state lives in $EMBERBOX_HOME (default ~/.local/share/emberbox).\n"
      "Run 'emberbox COMMAND --help' for a command's options and an example.");

  int status = kExitOk;
  AddDrivesCommand(app, status);
  AddWinpathCommand(app, status);
  AddSendCommands(app, status);
  AddListCommand(app, status);
  AddRestoreCommand(app, status);
  AddShredCommands(app, status);
  AddOptionsCommand(app, status);
  AddRegCommand(app, status);
  AddRegisterCommands(app, status);
  AddShellCommands(app, status);
  AddIntegrateCommand(app, status);
  AddImportTrashCommand(app, status);
  AddAutoEmptyCommand(app, status);
  AddCompletionCommand(app, status);

  // A mistyped command gets the nearest one suggested.
  auto is_command = [&app](const std::string& word) {
    for (const CLI::App* command : app.get_subcommands({})) {
      if (command->get_name() == word) return true;
    }
    return false;
  };
  if (argc > 1 && argv[1][0] != '-' && !is_command(argv[1])) {
    std::string nearest = NearestName(argv[1], app);
    std::fprintf(stderr, "emberbox: '%s' is not a command.%s\nRun 'emberbox --help' for the commands.\n", argv[1],
                 nearest.empty() ? "" : (" Did you mean '" + nearest + "'?").c_str());
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return kExitUsage;
  }
  return status;
}
