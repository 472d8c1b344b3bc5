// emberbox drives: the machine's drive table, where it comes from, and each drive's file system.
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "platform/base/machine.h"
#include "platform/files/bin_place.h"
#include "platform/files/drives.h"
#include "platform/files/mounted_drives.h"

namespace emberbox::cli {

namespace {

// What the table's source is, for a person.
std::string SourceText(const platform::DriveTable& table) {
  // Any source other than these two names is shown as a file path.
  if (table.source == "automatic") return "automatic: C: is your home folder, the others are the file systems mounted now";
  if (table.source == "EMBERBOX_DRIVES") return "$EMBERBOX_DRIVES";
  return "the file " + table.source;
}

}  // namespace

// The --json flag lives in a shared_ptr so the callback still owns it after parsing.
void AddDrivesCommand(CLI::App& app, int& status) {
  auto* cmd = app.add_subcommand("drives", "Show the drive table: each drive letter, its type, file system and host folder");
  auto json = std::make_shared<bool>(false);
  cmd->add_flag("--json", *json, "Print one JSON object: the table's source and its drives");
  cmd->footer(
      "Example: emberbox drives\n\n"
      "Without configuration the table is the machine's own: C: is your home folder, and every other\n"
      "file system mounted now that you can reach has a letter from D: on, which it keeps across\n"
      "reboots and remounts. Its type comes from the kernel: removable (USB sticks, card readers,\n"
      "udisks' mounts under /media), cdrom, remote (network file systems), ramdisk (tmpfs) or fixed.\n"
      "Only fixed drives have a bin; items on the others are shredded in place, after a question.\n\n"
      "$EMBERBOX_DRIVES (entries separated by ';'), else the file 'drives' in the machine folder, one\n"
      "drive a line: 'LETTER FOLDER TYPE', replaces the automatic table whole.");
  cmd->callback([&status, json] {
    platform::DriveTable table;
    std::string error;
    // A table that fails to load prints nothing on stdout, only the error on stderr, and the
    // status is kExitFailure.
    if (!platform::LoadDriveTable(&table, &error)) {
      std::cerr << "emberbox: " << error << "\n";
      status = kExitFailure;
      return;
    }
    // drive points into table.drives, which is unchanged until the printing below ends.
    struct Row {
      const platform::Drive* drive;
      bool present;
      std::string file_system, bin_problem;
    };
    std::vector<Row> rows;
    for (const auto& drive : table.drives) {
      const std::string root = std::string(1, drive.letter) + ":\\";
      // A letter whose root GetDriveTypeA reports as DRIVE_NO_ROOT_DIR counts as missing. It gets
      // no file system and no bin check.
      const bool present = GetDriveTypeA(root.c_str()) != DRIVE_NO_ROOT_DIR;
      // Only present fixed drives are asked for a bin problem, and an empty string means there is
      // none.
      rows.push_back({&drive, present, present ? platform::FileSystemOf(drive.folder) : "",
                      present && drive.type == DRIVE_FIXED ? platform::DriveBinProblem(drive.letter) : ""});
    }
    if (*json) {
      nlohmann::ordered_json drives = nlohmann::ordered_json::array();
      for (const Row& row : rows) {
        // An empty file system or bin problem is written as JSON null, not as "".
        drives.push_back({{"letter", std::string(1, row.drive->letter) + ":"},
                          {"folder", row.drive->folder},
                          {"type", platform::DriveTypeName(row.drive->type)},
                          {"file_system", row.file_system.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(row.file_system)},
                          {"present", row.present},
                          {"bin_problem", row.bin_problem.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(row.bin_problem)}});
      }
      nlohmann::ordered_json out = {{"source", table.source}, {"drives", drives}};
      std::cout << out.dump(2) << "\n";
    } else {
      std::printf("Drives (%s):\n", SourceText(table).c_str());
      for (const Row& row : rows) {
        // Columns are the letter, the type padded to 9, the file system padded to 8 and the
        // folder. The file system shows '?' when the drive is present but its file system is
        // unknown, and '-' when the drive is missing. For example: 'C:  fixed      ext4
        // /home/user'.
        std::printf("%c:  %-9s  %-8s  %s%s\n", row.drive->letter, platform::DriveTypeName(row.drive->type),
                    row.present ? (row.file_system.empty() ? "?" : row.file_system.c_str()) : "-",
                    row.drive->folder.c_str(), row.present ? "" : "  (missing)");
        if (!row.bin_problem.empty()) std::printf("    %s\n", row.bin_problem.c_str());
      }
      // The heading is printed even when the table has no drives.
      if (table.drives.empty()) std::printf("No drives are configured.\n");
    }
    status = kExitOk;
  });
}

}  // namespace emberbox::cli
