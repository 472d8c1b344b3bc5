/*
 * Builds the texts of the file-manager menus and of the bin's application entry, quotes command
 * words for a shell and for a desktop entry's Exec key, and recognizes these texts again. Each
 * builder puts kDesktopMark or kScriptMark on a line of its own, which HasLine later matches as a
 * whole line.
 */
#include "desktop/desktop_menus.h"

namespace emberbox::desktop {

namespace {

bool HasLine(std::string_view text, std::string_view line) {
  // at <= size so a last line without '\n' is checked; a text ending in '\n' also yields a final
  // empty piece, which matches only an empty line.
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view each = text.substr(at, end - at);
    // Dropping a '\r' lets files with CRLF line endings match too.
    if (!each.empty() && each.back() == '\r') each.remove_suffix(1);
    // Whole-line equality: the mark quoted inside another line, or with a different value, does
    // not count.
    if (each == line) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

std::string ShellQuote(std::string_view word) {
  // An empty word is never plain, so it comes out as ''.
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789/._-+,:@%=") == std::string_view::npos;
  if (plain) return std::string(word);
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      // Closes the quote, adds an escaped quote and reopens: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

bool DesktopExec(const std::vector<std::string>& arguments, std::string_view field, std::string* exec) {
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string command;
  for (const std::string& argument : arguments) {
    for (char c : argument) {
      // Checked before any quoting, and *exec is left untouched when false is returned.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    std::string quoted;
    // An empty argument is quoted so it stays a word of its own: "".
    const bool needs_quotes = argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
    for (char c : argument) {
      if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
      quoted += c;
      // '%' is doubled whether or not the argument is quoted, e.g. 100% becomes 100%%.
      if (c == '%') quoted += '%';
    }
    if (needs_quotes) quoted = "\"" + quoted + "\"";
    // Every argument is followed by a space, so with an empty field the value ends in one blank.
    command += quoted + " ";
  }
  command += field;
  // The key's value is a string: its own escape doubles each backslash.
  exec->clear();
  for (char c : command) {
    // Example: the argument a"b is quoted to "a\"b", and then its backslash is doubled to "a\\"b".
    if (c == '\\') *exec += '\\';
    *exec += c;
  }
  return true;
}

std::string NautilusScript(const std::vector<std::string>& arguments) {
  std::string command = "exec";
  for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
  // exec replaces the shell with the command, and "$@" passes each selected file as a separate
  // word.
  return "#!/bin/sh\n" + std::string(kScriptMark) + "\n" + command + " \"$@\"\n";
}

std::string DolphinServiceMenu(std::string_view name, std::string_view icon, std::string_view exec) {
  std::string out = "[Desktop Entry]\n";
  out += "Type=Service\n";
  // Matches any file and any folder, so the action appears for every selection.
  out += "MimeType=application/octet-stream;inode/directory;\n";
  out += "Actions=sendToEmberbox;\n";
  out += std::string(kDesktopMark) + "\n";
  out += "\n[Desktop Action sendToEmberbox]\n";
  out += "Name=" + std::string(name) + "\n";
  out += "Icon=" + std::string(icon) + "\n";
  out += "Exec=" + std::string(exec) + "\n";
  return out;
}

std::string BinDesktopEntry(std::string_view name, std::string_view comment, std::string_view icon,
                            std::string_view exec) {
  std::string out = "[Desktop Entry]\n";
  out += "Type=Application\n";
  out += "Name=" + std::string(name) + "\n";
  out += "GenericName=Secure-delete bin\n";
  out += "Comment=" + std::string(comment) + "\n";
  out += "Icon=" + std::string(icon) + "\n";
  out += "Exec=" + std::string(exec) + "\n";
  out += "Terminal=false\n";
  out += "Categories=Utility;FileTools;\n";
  out += "Keywords=shred;delete;wipe;bin;trash;\n";
  out += std::string(kDesktopMark) + "\n";
  return out;
}

bool HasDesktopMark(std::string_view text) { return HasLine(text, kDesktopMark); }
bool HasScriptMark(std::string_view text) { return HasLine(text, kScriptMark); }

}  // namespace emberbox::desktop
