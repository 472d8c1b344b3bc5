/*
 * Builds the list of desktop integrations, each a record holding its path, its expected text and
 * three function pointers for state, install and remove; RunIntegrations reports each one's state
 * and then installs or removes it as the request asks. Whole-file integrations are recognized by
 * their mark and left alone when foreign or unreadable, while the Thunar action is edited inside
 * the shared uca.xml. The desktop launcher, the login panel entry and the icon pictures join the
 * list only when what they need is there: a launcher path, the explorer program, a library holding
 * the pictures.
 */
#include "desktop/integrations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "desktop/bin_launcher.h"
#include "desktop/desktop_menus.h"
#include "desktop/file_replace.h"
#include "desktop/thunar_actions.h"
#include "desktop/user_places.h"
#include "platform/base/machine.h"
#include "platform/shell/module_resources.h"

namespace emberbox::desktop {

namespace {

constexpr char kMenuText[] = "Send to Emberbox";
constexpr char kDescription[] = "Move the selected files and folders into the Emberbox bin";
constexpr char kIcon[] = "user-trash";
constexpr char kThunarId[] = "emberbox-send-to-emberbox";
// Also the panel entry's identity: RunIntegrations picks it out by comparing `what` with this
// text.
constexpr char kTrayWhat[] = "Panel icon at login";

using State = IntegrationState;

// The command every menu runs, the selected files following.
std::vector<std::string> SendCommand() { return {ThisProgram(), "send", "--terminal", "--"}; }

// One integration: where it lives, how it is told, and its three operations.
struct Integration {
  const char* what;
  std::string path;
  // Each function gets the record itself, so one set of functions serves every whole-file
  // integration.
  State (*state)(const Integration&, std::string* detail);
  bool (*install)(const Integration&, std::string* error, std::string* note);
  bool (*remove)(const Integration&, std::string* error);
  std::string text;  // what a whole-file integration writes
  mode_t mode = 0644;
  // Makes WholeFileState test for kScriptMark instead of kDesktopMark.
  bool script = false;  // known by the script's mark rather than the desktop entry's
};

// Checked in this order: missing, unreadable (kBroken), without the mark (kForeign), else
// kInstalled; a text that differs from self.text is still kInstalled but sets detail, which
// InstallWholeFile reads as out of date.
State WholeFileState(const Integration& self, std::string* detail) {
  std::string text;
  // Existence is checked on LinkedPath of the path, and Exists counts a dangling link too.
  if (!Exists(LinkedPath(self.path))) return State::kMissing;
  if (!ReadWholeFile(self.path, &text)) {
    *detail = "cannot be read";
    return State::kBroken;
  }
  if (!(self.script ? HasScriptMark(text) : HasDesktopMark(text))) {
    *detail = "a file of that name that is not emberbox's own is in the way";
    return State::kForeign;
  }
  if (text != self.text) *detail = "out of date: 'emberbox integrate on' rewrites it";
  return State::kInstalled;
}

bool InstallWholeFile(const Integration& self, std::string* error, std::string*) {
  std::string detail;
  const State state = WholeFileState(self, &detail);
  // A foreign or unreadable file is never overwritten.
  if (state == State::kForeign || state == State::kBroken) {
    *error = self.path + ": " + detail + "; left alone";
    return false;
  }
  // An empty detail means the text already matches, so nothing is written.
  if (state == State::kInstalled && detail.empty()) return true;
  return ReplaceFile(self.path, self.text, self.mode, error);
}

bool RemoveWholeFile(const Integration& self, std::string* error) {
  std::string detail;
  const State state = WholeFileState(self, &detail);
  if (state == State::kForeign || state == State::kBroken) {
    *error = self.path + ": " + detail + "; left alone";
    return false;
  }
  // Nothing there to remove counts as success.
  if (state == State::kMissing) return true;
  // What `on` wrote: through a link, the file it leads to; the link is the user's and stays.
  const std::string file = LinkedPath(self.path);
  if (unlink(file.c_str()) != 0) {
    *error = "cannot remove " + file + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string ThunarActionText() {
  std::string command;
  // Each word is shell-quoted and followed by a space, and the %F field code comes last.
  for (const std::string& word : SendCommand()) command += ShellQuote(word) + " ";
  return ThunarAction(kThunarId, kMenuText, kDescription, kIcon, command + "%F");
}

State ThunarState(const Integration& self, std::string* detail) {
  std::string text, error;
  if (!Exists(LinkedPath(self.path))) return State::kMissing;
  bool found = false;
  if (!ReadWholeFile(self.path, &text) || !FindThunarAction(text, kThunarId, &found, &error)) {
    *detail = error.empty() ? "cannot be read" : "is not a well-formed actions file: " + error;
    return State::kBroken;
  }
  // Out of date when the exact current action text is not found in the file; the state stays
  // kInstalled.
  if (found && text.find(ThunarActionText()) == std::string::npos) {
    *detail = "out of date: 'emberbox integrate on' rewrites it";
  }
  // A readable file without the action counts as kMissing, the same as no file.
  return found ? State::kInstalled : State::kMissing;
}

bool InstallThunar(const Integration& self, std::string* error, std::string*) {
  std::string text, out;
  struct stat st {};
  const bool exists = stat(self.path.c_str(), &st) == 0;
  // With no file, a new actions file holding only this action is written.
  if (!exists) return ReplaceFile(self.path, NewThunarActions(ThunarActionText()), 0644, error);
  if (!ReadWholeFile(self.path, &text)) {
    *error = "cannot read " + self.path;
    return false;
  }
  std::string why;
  if (!PutThunarAction(text, kThunarId, ThunarActionText(), &out, &why)) {
    *error = self.path + " is not a well-formed actions file (" + why + "); left alone";
    return false;
  }
  // Unchanged text is not rewritten, and a rewrite keeps the file's permission bits.
  return out == text || ReplaceFile(self.path, out, st.st_mode & 07777, error);
}

bool RemoveThunar(const Integration& self, std::string* error) {
  std::string text, out, why;
  struct stat st {};
  // No file means nothing to remove.
  if (stat(self.path.c_str(), &st) != 0) return true;
  bool removed = false;
  if (!ReadWholeFile(self.path, &text)) {
    *error = "cannot read " + self.path;
    return false;
  }
  if (!RemoveThunarAction(text, kThunarId, &out, &removed, &why)) {
    *error = self.path + " is not a well-formed actions file (" + why + "); left alone";
    return false;
  }
  // The file is written only when the action was found and taken out.
  return !removed || ReplaceFile(self.path, out, st.st_mode & 07777, error);
}

// The explorer beside this program (installed) or in the build tree's explorer folder; "" when none.
std::string ExplorerProgram() {
  const std::string self = ThisProgram();
  const std::string folder = self.substr(0, self.find_last_of('/'));
  // Tried in this order; the first executable one is returned as its resolved absolute path.
  for (const std::string& candidate : {folder + "/emberbox-explorer", folder + "/../explorer/emberbox-explorer"}) {
    char resolved[PATH_MAX];
    if (access(candidate.c_str(), X_OK) == 0 && realpath(candidate.c_str(), resolved)) return resolved;
  }
  return "";
}

// What the desktop launcher runs: the bin's window, the files dropped on it following; in the machine
// it was made for when that is not the default one.
std::vector<std::string> LauncherCommand() {
  std::vector<std::string> command;
  // The env prefix is added only when EMBERBOX_HOME is set and nonempty, giving e.g. {"env",
  // "EMBERBOX_HOME=<machine home>", explorer, "--bin"}.
  const char* machine = std::getenv("EMBERBOX_HOME");
  if (machine && *machine) command = {"env", "EMBERBOX_HOME=" + platform::MachineHome()};
  command.push_back(ExplorerProgram());
  // --bin must stay last: the panel command replaces the last word with --tray.
  command.push_back("--bin");
  return command;
}

State LauncherState(const Integration& self, std::string* detail) {
  // Checked before the file, so a launcher is reported broken whenever the explorer is missing.
  if (ExplorerProgram().empty()) {
    *detail = "emberbox-explorer is not installed beside this program";
    return State::kBroken;
  }
  return WholeFileState(self, detail);
}

bool InstallLauncher(const Integration& self, std::string* error, std::string* note) {
  std::string detail;
  // Both tests together separate a missing explorer from an unreadable file, which
  // InstallWholeFile reports itself.
  if (LauncherState(self, &detail) == State::kBroken && ExplorerProgram().empty()) {
    *error = detail;
    return false;
  }
  if (!InstallWholeFile(self, error, note)) return false;
  std::string why;
  // A launcher that cannot be marked trusted is only noted; the install still succeeds.
  if (!MarkTrusted(self.path, &why)) *note = "executable, but not marked trusted for GNOME: " + why;
  return true;
}

std::vector<Integration> Integrations(const std::string& library, std::string* error) {
  std::string exec;
  // An empty list is how RunIntegrations learns of this failure; *error holds the reason.
  if (!DesktopExec(SendCommand(), "%F", &exec)) {
    *error = "the path of this program holds a control character: " + ThisProgram();
    return {};
  }
  const std::string data = DataHome();
  std::vector<Integration> all{
      {.what = "Nautilus script",
       .path = data + "/nautilus/scripts/" + kMenuText,
       .state = WholeFileState,
       .install = InstallWholeFile,
       .remove = RemoveWholeFile,
       .text = NautilusScript(SendCommand()),
       .mode = 0755,
       .script = true},
      {.what = "Dolphin service menu",
       .path = data + "/kio/servicemenus/emberbox-send.desktop",
       .state = WholeFileState,
       .install = InstallWholeFile,
       .remove = RemoveWholeFile,
       .text = DolphinServiceMenu(kMenuText, kIcon, exec),
       .mode = 0755,
       .script = false},
      {.what = "Thunar custom action",
       .path = ConfigHome() + "/Thunar/uca.xml",
       .state = ThunarState,
       .install = InstallThunar,
       .remove = RemoveThunar,
       .text = "",
       .mode = 0644,
       .script = false},
      {.what = "Application entry",
       .path = data + "/applications/emberbox.desktop",
       .state = WholeFileState,
       .install = InstallWholeFile,
       .remove = RemoveWholeFile,
       .text = BinDesktopEntry("Emberbox", kDescription, kIcon, exec),
       .mode = 0644,
       .script = false},
  };
  const std::string launcher = BinLauncherPath();
  std::string launcher_exec;
  // The launcher joins the list only when BinLauncherPath gives a path and its Exec value can be
  // made.
  if (!launcher.empty() && DesktopExec(LauncherCommand(), "%F", &launcher_exec)) {
    // The text takes the picture registered at this moment, so installing writes the launcher with
    // the current empty or full picture.
    all.push_back({.what = "Desktop launcher",
                   .path = launcher,
                   .state = LauncherState,
                   .install = InstallLauncher,
                   .remove = RemoveWholeFile,
                   .text = BinLauncherText(launcher_exec, RegisteredBinPicture(), platform::MachineHome()),
                   .mode = 0755,
                   .script = false});
  }
  std::vector<std::string> tray = LauncherCommand();
  // The same command as the launcher, with --bin swapped for --tray.
  tray.back() = "--tray";
  std::string tray_exec;
  // An empty field code leaves DesktopExec's trailing blank, which is trimmed below; the entry
  // needs the explorer to exist.
  if (!ExplorerProgram().empty() && DesktopExec(tray, "", &tray_exec)) {
    while (!tray_exec.empty() && tray_exec.back() == ' ') tray_exec.pop_back();
    all.push_back({.what = kTrayWhat,
                   .path = ConfigHome() + "/autostart/emberbox-tray.desktop",
                   .state = WholeFileState,
                   .install = InstallWholeFile,
                   .remove = RemoveWholeFile,
                   .text = TrayAutostartText(tray_exec),
                   .mode = 0644,
                   .script = false});
  }
  // The launcher's two pictures, from the bin's library, where the icon theme has none (a build that
  // is not installed); a copy put here before the theme had one is still known, to be removed.
  if (library.empty()) return all;
  for (const auto& [what, picture, resource] : {std::tuple{"Empty bin icon", BinPicture::kEmpty, 101},
                                                std::tuple{"Full bin icon", BinPicture::kFull, 102}}) {
    const std::string path = UserIconPath(IconName(picture));
    std::string svg;
    // Skipped when the theme already has the icon and no copy of ours exists; an existing copy
    // stays listed so that off can remove it.
    if (!ThemeIconFile(IconName(picture)).empty() && !Exists(path)) continue;
    // A library without the section named after the resource number adds no entry for that
    // picture.
    if (!platform::ReadElfSection(library, ".emberbox.icon." + std::to_string(resource), &svg)) continue;
    all.push_back({.what = what,
                   .path = path,
                   .state = WholeFileState,
                   .install = InstallWholeFile,
                   .remove = RemoveWholeFile,
                   .text = MarkedPicture(svg),
                   .mode = 0644,
                   .script = false});
  }
  return all;
}

}  // namespace

bool RunIntegrations(const IntegrationRequest& request, std::vector<IntegrationResult>* results, std::string* error) {
  const std::vector<Integration> all = Integrations(request.library, error);
  // Integrations gives an empty list only after setting *error.
  if (all.empty()) return false;
  for (const Integration& each : all) {
    // The panel icon starts at login only when asked for; off takes it away in any case.
    if (request.mode == IntegrationMode::kOn && !request.tray && std::string(each.what) == kTrayWhat) continue;
    // Results are appended to whatever *results already holds.
    IntegrationResult& result = results->emplace_back();
    result.what = each.what;
    result.path = each.path;
    // The state is read before acting, so after on or off it shows how things stood before the
    // change.
    result.state = each.state(each, &result.detail);
    if (request.mode == IntegrationMode::kStatus) continue;
    // failed records the outcome of install or remove; RunIntegrations still returns true when
    // some fail.
    result.failed = !(request.mode == IntegrationMode::kOn ? each.install(each, &result.error, &result.note)
                                                           : each.remove(each, &result.error));
  }
  return true;
}

}  // namespace emberbox::desktop
