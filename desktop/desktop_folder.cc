/*
 * Reads XDG_DESKTOP_DIR from the text of user-dirs.dirs line by line, undoing its backslash
 * escapes and putting $HOME in. UserDesktopFolder falls back from that file to the environment and
 * then to $HOME/Desktop, and trims trailing slashes from both home and result, so that a desktop
 * equal to home is reported as none.
 */
#include "desktop/desktop_folder.h"

#include <cstdlib>

#include "desktop/file_replace.h"
#include "platform/base/machine.h"

namespace emberbox::desktop {

namespace {

// Stops at one character, so "/" stays "/" instead of becoming empty.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A value of the form the file's own writer gives it: "$HOME/..." or "/...", with \-escapes.
std::string Expand(std::string_view value, const std::string& home) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash is dropped and the next character kept as it is; a backslash as the last
    // character stays.
    if (value[i] == '\\' && i + 1 < value.size()) {
      out += value[++i];
    } else {
      out += value[i];
    }
  }
  // Only "$HOME" whole or followed by '/' is replaced: "$HOME/Bureau" with home "/h" gives
  // "/h/Bureau", while "$HOMEx" is left and then rejected as not absolute.
  if (out == "$HOME" || out.starts_with("$HOME/")) return home + out.substr(5);
  return out.starts_with("/") ? out : "";
}

}  // namespace

std::string DesktopDirOf(std::string_view user_dirs, const std::string& home) {
  std::string found;
  size_t at = 0;
  while (at < user_dirs.size()) {
    size_t end = user_dirs.find('\n', at);
    if (end == std::string_view::npos) end = user_dirs.size();
    std::string_view line = user_dirs.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=\"";
    // The key includes the opening quote, so XDG_DESKTOP_DIR_OLD= or an unquoted value never
    // matches.
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    // The closing quote is the first one not escaped.
    size_t close = 0;
    while (close < line.size() && line[close] != '"') close += line[close] == '\\' ? 2 : 1;
    // A line with no closing quote is skipped; the step of 2 past a backslash can run beyond the
    // end, which this check also catches.
    if (close >= line.size()) continue;
    // A later line whose value is neither "$HOME..." nor absolute sets found back to "".
    found = Expand(line.substr(0, close), home);  // the last setting counts, as the shell's
  }
  return found;
}

std::string UserDesktopFolder() {
  // Home is trimmed so that "$HOME/" in the file, which expands to home plus '/', later compares
  // equal to it.
  const std::string home = WithoutTrailingSlashes(platform::UserHome());
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string config_home = config && config[0] == '/' ? config : home + "/.config";
  std::string user_dirs, folder;
  // A missing or unreadable file leaves folder empty, the same as a file with no setting.
  if (ReadWholeFile(config_home + "/user-dirs.dirs", &user_dirs)) folder = DesktopDirOf(user_dirs, home);
  if (folder.empty()) {
    const char* set = std::getenv("XDG_DESKTOP_DIR");
    folder = set && set[0] == '/' ? set : home + "/Desktop";
  }
  folder = WithoutTrailingSlashes(folder);
  return folder == home ? "" : folder;
}

}  // namespace emberbox::desktop
