// emberbox: the command line of the Emberbox secure-delete bin.
#include <cstdio>

#include "cli/command.h"

#ifndef EMBERBOX_VERSION
#define EMBERBOX_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
  using namespace emberbox::cli;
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
  AddShredCommands(app, status);
  AddOptionsCommand(app, status);
  AddRegCommand(app, status);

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
