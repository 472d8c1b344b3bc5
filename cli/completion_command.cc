// emberbox completion bash|zsh|fish: the shell's completion script, written from the program's own
// commands (command_table.h), so that it completes exactly the commands, options and values there are.
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/command_table.h"

namespace emberbox::cli {

namespace {

// Joins the words with the separator between them and none before the first. For example, {"a",
// "b"} gives "a b", and an empty list gives "". The bash and zsh scripts split these lists on
// spaces again.
std::string Join(const std::vector<std::string>& words, const char* separator = " ") {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
  return text;
}

// "/reg/set" for {"reg", "set"}; "" for the program.
std::string Key(const std::vector<std::string>& path) {
  std::string key;
  // Each name adds its own leading slash, so the program's key is empty. The scripts build the
  // same keys by appending "/$word" to the command typed so far.
  for (const std::string& name : path) key += "/" + name;
  return key;
}

// `text` in single quotes for a POSIX shell (bash and zsh).
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // Each single quote closes the quoted text, adds an escaped quote and opens the quote again. For
  // example, it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// `text` in single quotes for fish, which escapes \ and ' inside them.
std::string FishQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    // For example, it's becomes 'it\'s', and a backslash is doubled.
    if (c == '\\' || c == '\'') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// With no newline, find returns npos and substr keeps the whole text. The zsh and fish scripts
// show this one line beside each candidate.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Every spelling of every option, in table order, so both the short and long name of one option
// are offered. The scripts use this list when the word under the cursor starts with -.
std::vector<std::string> OptionNames(const TableCommand& command) {
  std::vector<std::string> names;
  for (const TableOption& option : command.options) names.insert(names.end(), option.names.begin(), option.names.end());
  return names;
}

// Only options that take a value. The scripts skip the word after one of these, so a value is
// never counted as a positional argument or matched as a subcommand.
std::vector<std::string> TakingNames(const TableCommand& command) {
  std::vector<std::string> names;
  for (const TableOption& option : command.options) {
    if (option.takes_value) names.insert(names.end(), option.names.begin(), option.names.end());
  }
  return names;
}

// The 1-based index of the argument that takes the rest of the words; 0 for none.
size_t RestIndex(const TableCommand& command) {
  for (size_t i = 0; i < command.arguments.size(); ++i) {
    // The first repeating argument wins. With arguments {FROM, TO(repeats)}, rest is 2, and the
    // scripts complete the fifth positional word as argument 2.
    if (command.arguments[i].repeats) return i + 1;
  }
  return 0;
}

// Every value that can be offered, with its case label ("/list --sort", "/send 1").
struct Value {
  // Case pattern the scripts match: the command key, a space, then an option name or a 1-based
  // argument number.
  std::string label;
  ValueKind kind;
  std::vector<std::string> words;
};
// For each command in table order, lists option values first, then argument values. Anything of
// kind kNone gets no case, so the script's lookup falls through to its default and returns 1.
std::vector<Value> Values(const std::vector<TableCommand>& table) {
  std::vector<Value> values;
  for (const TableCommand& command : table) {
    for (const TableOption& option : command.options) {
      if (option.kind == ValueKind::kNone) continue;
      // One entry per spelling, so the long and the short name of an option both reach the same
      // values.
      for (const std::string& name : option.names) values.push_back({Key(command.path) + " " + name, option.kind, option.words});
    }
    for (size_t i = 0; i < command.arguments.size(); ++i) {
      const TableArgument& argument = command.arguments[i];
      if (argument.kind != ValueKind::kNone) {
        // Numbers start at 1 to match the script's index, which is the count of positionals typed
        // plus one.
        values.push_back({Key(command.path) + " " + std::to_string(i + 1), argument.kind, argument.words});
      }
    }
  }
  return values;
}

// Writes three bash functions. _emberbox_table sets subcommands, options, takes and rest for a
// command key. _emberbox_value fills COMPREPLY for a label, or returns 1 when no case matches.
// _emberbox walks the typed words using both.
void WriteBash(const std::vector<TableCommand>& table, std::ostream& out) {
  out << "# bash completion for emberbox, written by 'emberbox completion bash' from the program's own\n"
         "# commands. Source it, or install it as /usr/share/bash-completion/completions/emberbox.\n"
         "_emberbox_table() {\n"
         "  case \"$1\" in\n";
  for (const TableCommand& command : table) {
    // One case arm per command, assigning four shell variables. Each list is quoted as a single
    // string and split again by compgen or by the space-padded pattern match.
    out << "    \"" << Key(command.path) << "\") subcommands=" << Quoted(Join(command.subcommands))
        << " options=" << Quoted(Join(OptionNames(command))) << " takes=" << Quoted(Join(TakingNames(command)))
        << " rest=" << RestIndex(command) << " ;;\n";
  }
  out << "  esac\n"
         "}\n"
         "_emberbox_value() {\n"
         "  case \"$1\" in\n";
  for (const Value& value : Values(table)) {
    out << "    \"" << value.label << "\") ";
    switch (value.kind) {
      case ValueKind::kWords: out << "COMPREPLY=($(compgen -W " << Quoted(Join(value.words)) << " -- \"$cur\"))"; break;
      // compopt -o filenames makes bash treat the candidates as paths, and its error output is
      // discarded.
      case ValueKind::kFiles: out << "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\"))"; break;
      case ValueKind::kFolders: out << "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- \"$cur\"))"; break;
      // Values never yields kNone, so this arm only completes the switch.
      case ValueKind::kNone: break;
    }
    out << " ;;\n";
  }
  // Word 0 is the program, so the walk starts at 1 and stops before the cursor word. A word after
  // a value-taking option is skipped. A subcommand counts only before any positional. A
  // --name=value word never sets taking. For example, with 'emberbox list --sort d' the cursor
  // word completes from the '/list --sort' case. With rest 2 and three positionals typed, index 4
  // is clamped to 2.
  out << "    *) return 1 ;;\n"
         "  esac\n"
         "}\n"
         "_emberbox() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} command='' taking='' positional=0 index i word\n"
         "  local subcommands options takes rest\n"
         "  COMPREPLY=()\n"
         "  _emberbox_table ''\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    word=${COMP_WORDS[i]}\n"
         "    if [ -n \"$taking\" ]; then taking=''; continue; fi\n"
         "    if [ \"$positional\" = 0 ] && [[ \" $subcommands \" == *\" $word \"* ]]; then\n"
         "      command=\"$command/$word\"\n"
         "      _emberbox_table \"$command\"\n"
         "      continue\n"
         "    fi\n"
         "    if [[ $word == -* ]]; then\n"
         "      [[ $word != *=* && \" $takes \" == *\" $word \"* ]] && taking=$word\n"
         "      continue\n"
         "    fi\n"
         "    positional=$((positional + 1))\n"
         "  done\n"
         "  if [ -n \"$taking\" ]; then _emberbox_value \"$command $taking\"; return; fi\n"
         "  if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W \"$options\" -- \"$cur\")); return; fi\n"
         "  if [ -n \"$subcommands\" ] && [ \"$positional\" = 0 ]; then\n"
         "    COMPREPLY=($(compgen -W \"$subcommands\" -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  index=$((positional + 1))\n"
         "  [ \"$rest\" -gt 0 ] && [ \"$index\" -gt \"$rest\" ] && index=$rest\n"
         "  _emberbox_value \"$command $index\" || COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "}\n"
         "complete -F _emberbox emberbox\n";
}

// Same walk as the bash script, but the candidates carry descriptions. Subcommands and options
// become 'name:first line' pairs for _describe, and values go through compadd or _files.
void WriteZsh(const std::vector<TableCommand>& table, std::ostream& out) {
  out << "#compdef emberbox\n"
         "# zsh completion for emberbox, written by 'emberbox completion zsh' from the program's own commands.\n"
         "# Install it as _emberbox in a folder of $fpath.\n"
         "_emberbox_table() {\n"
         "  case $1 in\n";
  for (const TableCommand& command : table) {
    // The subcommands are the table entries whose path is one longer and starts with this
    // command's path, so each can carry its description.
    out << "    (" << Quoted(Key(command.path)) << ")\n      subcommands=(";
    for (const TableCommand& below : table) {
      if (below.path.size() == command.path.size() + 1 &&
          std::equal(command.path.begin(), command.path.end(), below.path.begin())) {
        out << " " << Quoted(below.path.back() + ":" + FirstLine(below.description));
      }
    }
    out << " )\n      options=(";
    for (const TableOption& option : command.options) {
      for (const std::string& name : option.names) out << " " << Quoted(name + ":" + FirstLine(option.description));
    }
    // takes is written unquoted, so zsh splits it into an array of option names.
    out << " )\n      takes=(" << Join(TakingNames(command)) << ") rest=" << RestIndex(command) << " ;;\n";
  }
  out << "  esac\n"
         "}\n"
         "_emberbox_value() {\n"
         "  case $1 in\n";
  for (const Value& value : Values(table)) {
    out << "    (" << Quoted(value.label) << ") ";
    switch (value.kind) {
      case ValueKind::kWords: out << "compadd -- " << Join(value.words); break;
      case ValueKind::kFiles: out << "_files"; break;
      case ValueKind::kFolders: out << "_files -/"; break;
      case ValueKind::kNone: break;
    }
    out << " ;;\n";
  }
  // zsh's words array starts at 1 with the program, so the walk starts at 2. (b) escapes pattern
  // characters in the typed word, and (I) yields the index of a match, or 0 for none. A word is
  // therefore a subcommand only when some 'name:...' entry begins with it followed by a colon.
  out << "    (*) return 1 ;;\n"
         "  esac\n"
         "}\n"
         "_emberbox() {\n"
         "  local command='' taking='' word cur=${words[CURRENT]}\n"
         "  local -a subcommands options takes\n"
         "  local -i positional=0 rest=0 index i\n"
         "  _emberbox_table ''\n"
         "  for ((i = 2; i < CURRENT; i++)); do\n"
         "    word=${words[i]}\n"
         "    if [[ -n $taking ]]; then taking=''; continue; fi\n"
         "    if (( positional == 0 && ${subcommands[(I)${(b)word}:*]} )); then\n"
         "      command=\"$command/$word\"\n"
         "      _emberbox_table $command\n"
         "      continue\n"
         "    fi\n"
         "    if [[ $word == -* ]]; then\n"
         "      (( ${takes[(I)${(b)word}]} )) && taking=$word\n"
         "      continue\n"
         "    fi\n"
         "    (( positional++ ))\n"
         "  done\n"
         "  if [[ -n $taking ]]; then _emberbox_value \"$command $taking\"; return; fi\n"
         "  if [[ $cur == -* ]]; then _describe -t options option options; return; fi\n"
         "  if (( ${#subcommands} && positional == 0 )); then _describe -t commands command subcommands; return; fi\n"
         "  index=$(( positional + 1 ))\n"
         "  (( rest > 0 && index > rest )) && index=rest\n"
         "  _emberbox_value \"$command $index\" || _describe -t options option options\n"
         "}\n"
         "_emberbox \"$@\"\n";
}

// Fish gets static rules instead of one walker. __emberbox_command rebuilds the command key from
// the typed words using two case lists. Every later complete line is guarded by __emberbox_at, so
// it applies only at its own command.
void WriteFish(const std::vector<TableCommand>& table, std::ostream& out) {
  out << "# fish completion for emberbox, written by 'emberbox completion fish' from the program's own\n"
         "# commands. Install it as emberbox.fish in a folder of $fish_complete_path.\n"
         "function __emberbox_command --description 'The emberbox command typed so far, as /reg/set'\n"
         "    set -l command ''\n"
         "    set -l taking 0\n"
         "    for word in (commandline -opc)[2..-1]\n"
         "        if test $taking = 1\n"
         "            set taking 0\n"
         "            continue\n"
         "        end\n"
         "        switch \"$command $word\"\n"
         "            case";
  // Each pattern is the parent key, a space and the name, matching "$command $word". For {"reg",
  // "set"} this gives '/reg set', and a top-level subcommand gets ' name'. The program's own entry
  // has no parent and is skipped.
  for (const TableCommand& command : table) {
    if (!command.path.empty()) {
      std::vector<std::string> parent(command.path.begin(), command.path.end() - 1);
      out << " " << FishQuoted(Key(parent) + " " + command.path.back());
    }
  }
  out << "\n"
         "                set command \"$command/$word\"\n"
         "            case";
  // An option that takes a value at the current command sets taking, so the next word is not read
  // as a subcommand.
  for (const TableCommand& command : table) {
    for (const std::string& name : TakingNames(command)) out << " " << FishQuoted(Key(command.path) + " " + name);
  }
  // -f turns off file completion for the program as a whole. Paths are offered only by rules that
  // add -F or the directory list.
  out << "\n"
         "                set taking 1\n"
         "        end\n"
         "    end\n"
         "    echo $command\n"
         "end\n"
         "function __emberbox_at --description 'True while the command typed so far is $argv[1]'\n"
         "    set -l command (__emberbox_command)\n"
         "    test \"$command\" = \"$argv[1]\"\n"
         "end\n"
         "complete -c emberbox -f\n";
  for (const TableCommand& command : table) {
    // Quoted twice: the inner quotes keep the key one argument of __emberbox_at, and the outer
    // quotes make the whole call one -n argument. The program's own key is empty, so its rules
    // apply only before any subcommand.
    const std::string at = "-n " + FishQuoted("__emberbox_at " + FishQuoted(Key(command.path)));
    for (const TableCommand& below : table) {
      if (below.path.size() == command.path.size() + 1 &&
          std::equal(command.path.begin(), command.path.end(), below.path.begin())) {
        out << "complete -c emberbox " << at << " -a " << below.path.back() << " -d "
            << FishQuoted(FirstLine(below.description)) << "\n";
      }
    }
    for (const TableOption& option : command.options) {
      out << "complete -c emberbox " << at;
      // A two-character name such as -s becomes -s s. Longer names lose their first two
      // characters, so --sort becomes -l sort.
      for (const std::string& name : option.names) out << (name.size() == 2 ? " -s " : " -l ") << name.substr(name.size() == 2 ? 1 : 2);
      // -r tells fish that the option needs a value after it.
      if (option.takes_value) out << " -r";
      if (option.kind == ValueKind::kWords) out << " -f -a " << FishQuoted(Join(option.words));
      if (option.kind == ValueKind::kFiles) out << " -F";
      if (option.kind == ValueKind::kFolders) out << " -f -a '(__fish_complete_directories)'";
      out << " -d " << FishQuoted(FirstLine(option.description)) << "\n";
    }
    // These rules carry no position, so each argument's values are offered at any positional word
    // of the command.
    for (const TableArgument& argument : command.arguments) {
      if (argument.kind == ValueKind::kWords) out << "complete -c emberbox " << at << " -a " << FishQuoted(Join(argument.words)) << "\n";
      if (argument.kind == ValueKind::kFiles) out << "complete -c emberbox " << at << " -F\n";
      if (argument.kind == ValueKind::kFolders) out << "complete -c emberbox " << at << " -a '(__fish_complete_directories)'\n";
    }
  }
}

}  // namespace

// The shell name lives in a shared_ptr that the callback keeps, because the callback runs after
// this function has returned.
void AddCompletionCommand(CLI::App& app, int& status) {
  auto* cmd = app.add_subcommand("completion", "Print the completion script of a shell: bash, zsh or fish");
  auto shell = std::make_shared<std::string>();
  // IsMember restricts SHELL to the three names, so exactly one Write function runs in the
  // callback.
  cmd->add_option("SHELL", *shell, "bash, zsh or fish")->required()->check(CLI::IsMember({"bash", "zsh", "fish"}));
  cmd->footer(
      "Examples:\n"
      "  source <(emberbox completion bash)              in this bash session\n"
      "  emberbox completion fish > ~/.config/fish/completions/emberbox.fish\n\n"
      "The script completes the commands, their options and the values they take (on|off, the sort\n"
      "orders, folders for --to, files for PATH). An installed emberbox has them installed already:\n"
      "bash-completion, zsh's vendor completions and fish's vendor completions.");
  cmd->callback([&status, &app, shell] {
    // The table is read from app when the callback runs, not at registration, so it includes
    // commands added to app after this one.
    const std::vector<TableCommand> table = ReadCommandTable(app);
    // The script is built in memory and written to stdout in one piece.
    std::ostringstream out;
    if (*shell == "bash") WriteBash(table, out);
    if (*shell == "zsh") WriteZsh(table, out);
    if (*shell == "fish") WriteFish(table, out);
    std::cout << out.str();
    status = kExitOk;
  });
}

}  // namespace emberbox::cli
