// emberbox drives: the machine's drive table.
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "platform/files/drives.h"
#include "platform/base/machine.h"

namespace emberbox::cli {

void AddDrivesCommand(CLI::App& app, int& status) {
  auto* cmd = app.add_subcommand("drives", "Show the drive table: each drive letter, its host folder and type");
  auto json = std::make_shared<bool>(false);
  cmd->add_flag("--json", *json, "Print the table as a JSON array");
  cmd->footer(
      "Example: emberbox drives\n\n"
      "Drives come from $EMBERBOX_DRIVES (entries separated by ';'), else from the file 'drives' in\n"
      "the machine folder, one drive a line: 'LETTER FOLDER TYPE', TYPE being fixed, removable,\n"
      "cdrom, remote or ramdisk. With neither, C: is your home folder, fixed.");
  cmd->callback([&status, json] {
    platform::DriveTable table;
    std::string error;
    if (!platform::LoadDriveTable(&table, &error)) {
      std::cerr << "emberbox: " << error << "\n";
      status = kExitFailure;
      return;
    }
    if (*json) {
      nlohmann::json out = nlohmann::json::array();
      for (const auto& drive : table.drives) {
        out.push_back({{"letter", std::string(1, drive.letter) + ":"},
                       {"folder", drive.folder},
                       {"type", platform::DriveTypeName(drive.type)},
                       {"present", GetDriveTypeA((std::string(1, drive.letter) + ":\\").c_str()) != DRIVE_NO_ROOT_DIR}});
      }
      std::cout << out.dump(2) << "\n";
    } else {
      for (const auto& drive : table.drives) {
        bool present = GetDriveTypeA((std::string(1, drive.letter) + ":\\").c_str()) != DRIVE_NO_ROOT_DIR;
        std::printf("%c:  %-9s  %s%s\n", drive.letter, platform::DriveTypeName(drive.type), drive.folder.c_str(),
                    present ? "" : "  (missing)");
      }
      if (table.drives.empty()) std::printf("No drives are configured (%s).\n", table.source.c_str());
    }
    status = kExitOk;
  });
}

}  // namespace emberbox::cli
