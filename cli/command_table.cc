/*
 * Flattens a CLI11 application into a table of commands by walking it depth first. Read appends
 * the command it is given, lists its subcommands' names, then recurses into each, so parents
 * always come before their subcommands. Positional options become arguments and the rest become
 * options; Classify decides what completion may offer for a value from the validator's type name,
 * a DIR type, or an argument name containing PATH.
 */
#include "cli/command_table.h"

namespace emberbox::cli {

namespace {

// The words a validator such as CLI::IsMember allows, from the type name it gives: "TEXT:{a,b,c}".
std::vector<std::string> AllowedWords(const std::string& type_name) {
  // If there is no ":{", find('}', npos) returns npos too, so both failures return no words.
  const size_t open = type_name.find(":{");
  const size_t close = type_name.find('}', open);
  if (open == std::string::npos || close == std::string::npos) return {};
  std::vector<std::string> words;
  std::string word;
  // The loop runs up to `close` itself so the last word is flushed at the '}': "TEXT:{on,
  // off,status}" gives on, off and status.
  for (size_t at = open + 2; at <= close; ++at) {
    if (type_name[at] == ',' || at == close) {
      // Empty words, such as between two commas, are skipped.
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else if (type_name[at] != ' ') {
      word += type_name[at];
    }
  }
  return words;
}

// What a value of `option` may be: the words it allows; a folder for a DIR; a host path for an
// argument named after one.
void Classify(const CLI::Option& option, const std::string& name, ValueKind* kind, std::vector<std::string>* words) {
  const std::string type_name = option.get_type_name();
  *words = AllowedWords(type_name);
  // Allowed words take precedence over DIR, and DIR over a PATH name.
  if (!words->empty()) {
    *kind = ValueKind::kWords;
  } else if (type_name == "DIR") {
    *kind = ValueKind::kFolders;
  } else if (option.get_positional() && name.find("PATH") != std::string::npos) {
    *kind = ValueKind::kFiles;
  } else {
    *kind = ValueKind::kNone;
  }
}

void Read(const CLI::App& app, std::vector<std::string> path, std::vector<TableCommand>* table) {
  TableCommand& command = table->emplace_back();
  command.path = path;
  command.description = app.get_description();
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_positional()) {
      TableArgument& argument = command.arguments.emplace_back();
      argument.name = option->get_name(true);
      Classify(*option, argument.name, &argument.kind, &argument.words);
      // An argument taking more than one item, such as a vector, swallows the rest of the words.
      argument.repeats = option->get_items_expected_max() > 1;
      continue;
    }
    TableOption& entry = command.options.emplace_back();
    // CLI11 gives short and long names without their dashes.
    for (const std::string& name : option->get_snames()) entry.names.push_back("-" + name);
    for (const std::string& name : option->get_lnames()) entry.names.push_back("--" + name);
    entry.description = option->get_description();
    // A flag keeps kind kNone and no words.
    entry.takes_value = option->get_expected_max() > 0;  // a flag expects none
    if (entry.takes_value) Classify(*option, "", &entry.kind, &entry.words);
  }
  // The filter accepts every subcommand.
  const std::vector<const CLI::App*> subcommands = app.get_subcommands([](const CLI::App*) { return true; });
  for (const CLI::App* subcommand : subcommands) command.subcommands.push_back(subcommand->get_name());
  for (const CLI::App* subcommand : subcommands) {
    // Each child gets its own copy of the path, so siblings never see each other's names.
    std::vector<std::string> below = path;
    below.push_back(subcommand->get_name());
    Read(*subcommand, below, table);
  }
}

}  // namespace

std::vector<TableCommand> ReadCommandTable(const CLI::App& app) {
  std::vector<TableCommand> table;
  Read(app, {}, &table);
  return table;
}

}  // namespace emberbox::cli
