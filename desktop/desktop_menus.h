// The texts of "Send to Emberbox" in the Linux desktops' file managers and of the bin's application
// entry: a Nautilus script, a Dolphin service menu (the KDE Frameworks 5.85+ and 6 format) and a
// desktop entry, each running one command on the selected files. The Thunar action is in
// thunar_actions.h.
//
// Each text carries a mark by which its installer knows it again (kDesktopMark as a key of a desktop
// entry, kScriptMark as a comment line of the script): a file of the same name without the mark is the
// user's own and is never replaced or removed.
//
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace emberbox::desktop {

inline constexpr char kDesktopMark[] = "X-Emberbox-Integration=true";
inline constexpr char kScriptMark[] = "# Made by 'emberbox integrate on'; 'emberbox integrate off' removes it.";

// `word` quoted for a POSIX shell (and for GLib's argument parser, which Thunar uses): as it is when
// it holds only safe characters, else in single quotes.
std::string ShellQuote(std::string_view word);

// The value of a desktop entry's Exec key for `arguments` and then the field code `field` ("%F"): each
// argument quoted by the Exec key's rules (double quotes around one with a reserved character, with
// " ` $ \ escaped inside, % doubled), then escaped as a string value. False when an argument holds a
// control character, which an Exec key cannot carry.
bool DesktopExec(const std::vector<std::string>& arguments, std::string_view field, std::string* exec);

// The Nautilus script: runs `arguments` followed by the selected files (Nautilus passes them as the
// script's arguments).
std::string NautilusScript(const std::vector<std::string>& arguments);

// The Dolphin service menu for any file or folder, running `exec` (a DesktopExec value).
std::string DolphinServiceMenu(std::string_view name, std::string_view icon, std::string_view exec);

// The application entry of the bin, running `exec` on the files dropped on it or opened with it.
std::string BinDesktopEntry(std::string_view name, std::string_view comment, std::string_view icon,
                            std::string_view exec);

// True when `text` is one of these texts: it carries the mark.
bool HasDesktopMark(std::string_view text);
bool HasScriptMark(std::string_view text);

}  // namespace emberbox::desktop
