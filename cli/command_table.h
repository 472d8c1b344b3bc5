// The command line's commands as data, read from the application's own definitions: each command's
// subcommands, options and arguments, and what a value of each may be. The completions for bash, zsh
// and fish are written from it (`emberbox completion SHELL`), so that they name exactly the commands
// and options the program takes.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace emberbox::cli {

// What a value may be, as far as a completion can offer it.
enum class ValueKind {
  kNone,   // no value (a flag), or free text nobody can guess
  kWords,  // one of `words`
  kFiles,  // a host path of a file or folder
  kFolders,
};

struct TableOption {
  std::vector<std::string> names;  // "--sort", or "-y" and "--yes"
  std::string description;
  bool takes_value = false;
  ValueKind kind = ValueKind::kNone;
  std::vector<std::string> words;
};

struct TableArgument {
  std::string name;  // "PATH"
  ValueKind kind = ValueKind::kNone;
  std::vector<std::string> words;
  bool repeats = false;  // takes the rest of the words
};

struct TableCommand {
  std::vector<std::string> path;  // {} for the program, {"reg", "set"} for `emberbox reg set`
  std::string description;
  std::vector<std::string> subcommands;  // their names; each is a TableCommand of its own
  std::vector<TableOption> options;
  std::vector<TableArgument> arguments;
};

// The program and every command below it, parents before their subcommands, each in the order defined.
std::vector<TableCommand> ReadCommandTable(const CLI::App& app);

}  // namespace emberbox::cli
