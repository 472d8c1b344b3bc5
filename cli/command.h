// The command line's subcommands: each file adds one to the application and runs it when chosen.
#pragma once

#include <CLI/CLI.hpp>

namespace emberbox::cli {

// Exit statuses: 0 success, 1 a failure of the work, 2 a usage error.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Each Add* registers its subcommand; its callback stores the exit status in `status`.
void AddDrivesCommand(CLI::App& app, int& status);
void AddWinpathCommand(CLI::App& app, int& status);
void AddOptionsCommand(CLI::App& app, int& status);
void AddRegCommand(CLI::App& app, int& status);
void AddListCommand(CLI::App& app, int& status);
void AddShredCommands(CLI::App& app, int& status);
void AddSendCommands(CLI::App& app, int& status);
void AddRestoreCommand(CLI::App& app, int& status);
void AddRegisterCommands(CLI::App& app, int& status);
void AddShellCommands(CLI::App& app, int& status);
void AddIntegrateCommand(CLI::App& app, int& status);
void AddImportTrashCommand(CLI::App& app, int& status);
void AddAutoEmptyCommand(CLI::App& app, int& status);
void AddCompletionCommand(CLI::App& app, int& status);

}  // namespace emberbox::cli
