// emberbox winpath: the Windows path of host paths.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "platform/files/paths.h"

namespace emberbox::cli {

// Registers the winpath subcommand; its callback converts the host paths in the order given,
// printing each Windows path on its own line to standard output and each failure to standard
// error.
void AddWinpathCommand(CLI::App& app, int& status) {
  auto* cmd = app.add_subcommand("winpath", "Print the Windows path (X:\\...) of each host path");
  auto paths = std::make_shared<std::vector<std::string>>();
  cmd->add_option("HOSTPATH", *paths, "Host paths, absolute or relative to the current folder")->required();
  cmd->footer("Example: emberbox winpath ~/Documents/report.txt   prints C:\\Documents\\report.txt");
  cmd->callback([&status, paths] {
    // A path that cannot be converted sets failure, but the paths after it are still converted and
    // printed.
    status = kExitOk;
    for (const auto& host : *paths) {
      std::string windows, error;
      if (platform::HostToWindowsPath(host, &windows, &error)) {
        std::cout << windows << "\n";
      } else {
        std::cerr << "emberbox: " << host << ": " << error << "\n";
        status = kExitFailure;
      }
    }
  });
}

}  // namespace emberbox::cli
