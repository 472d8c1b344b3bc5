// emberbox integrate on|off|status: "Send to Emberbox" in the Linux desktop's file managers, for the
// current user: a Nautilus script, a Dolphin service menu, a Thunar custom action and the bin's
// application entry; and the bin itself on the user's desktop, a launcher whose icon follows the bin
// (desktop/bin_launcher.h), with its two pictures where the icon theme lacks them. Each runs this very program's `send --terminal` on the selection, so that a send
// that has a question to ask (items on drives without a bin are shredded) asks it in a terminal window.
//
// What is written is known again by its mark (platform/shell/desktop_menus.h) or, in Thunar's shared
// file, by its unique id: `off` removes only that, a file of the same name that is not ours is left
// alone and reported (by `on` and `off` alike: either way the menu entry it makes stays), and `on`
// twice installs once. Every file is written to a temporary file beside it and renamed into place. A
// link at a file's place (a managed dotfile) is the user's: `on` writes through it, `off` removes what
// `on` wrote there, the file it leads to, and both leave the link itself as it is.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "cli/command.h"
#include "cli/module.h"
#include "desktop/bin_launcher.h"
#include "platform/base/machine.h"
#include "platform/shell/module_resources.h"
#include "platform/shell/desktop_menus.h"
#include "platform/shell/thunar_actions.h"

namespace emberbox::cli {

namespace {

constexpr char kMenuText[] = "Send to Emberbox";
constexpr char kDescription[] = "Move the selected files and folders into the Emberbox bin";
constexpr char kIcon[] = "user-trash";
constexpr char kThunarId[] = "emberbox-send-to-emberbox";
constexpr char kTrayWhat[] = "Panel icon at login";

std::string XdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/" + fallback;
}

std::string DataHome() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string ConfigHome() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string ThisProgram() {
  char path[PATH_MAX];
  const ssize_t size = readlink("/proc/self/exe", path, sizeof path - 1);
  return size > 0 ? std::string(path, static_cast<size_t>(size)) : "emberbox";
}

// The command every integration runs, the selected files following.
std::vector<std::string> SendCommand() { return {ThisProgram(), "send", "--terminal", "--"}; }

bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// Where a file's text lives: `path` itself, or the file a link there leads to (through further links,
// whether or not that file exists yet). A link that loops is left as it is.
std::string FinalPath(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    char target[PATH_MAX];
    const ssize_t size = readlink(at.c_str(), target, sizeof target - 1);
    if (size <= 0) return at;
    const std::string next(target, static_cast<size_t>(size));
    at = next[0] == '/' ? next : at.substr(0, at.find_last_of('/') + 1) + next;
  }
  return path;
}

bool MakeFolders(const std::string& folder) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at == folder.size() || folder[at] == '/') {
      const std::string part = folder.substr(0, at);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

// Writes `text` to `path` whole or not at all: a temporary file beside it, flushed, renamed over it.
// A link at `path` (a managed dotfile) is written through: the file it leads to gets the new text.
bool WriteAtomically(const std::string& given, const std::string& text, mode_t mode, std::string* error) {
  const std::string path = FinalPath(given);
  const size_t slash = path.find_last_of('/');
  if (!MakeFolders(path.substr(0, slash))) {
    *error = "cannot make the folder " + path.substr(0, slash) + ": " + std::strerror(errno);
    return false;
  }
  const std::string temporary = path + ".emberbox-" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot write " + temporary + ": " + std::strerror(errno);
    return false;
  }
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool ok = written == text.size() && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  const int saved = errno;
  close(fd);
  if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
    *error = "cannot write " + path + ": " + std::strerror(ok ? errno : saved);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

enum class State { kInstalled, kMissing, kForeign, kBroken };

// One integration: where it lives, how it is told, and its three operations.
struct Integration {
  const char* what;
  std::string path;
  State (*state)(const Integration&, std::string* detail);
  bool (*install)(const Integration&, std::string* error);
  bool (*remove)(const Integration&, std::string* error);
  std::string text;  // what a whole-file integration writes
  mode_t mode = 0644;
  bool script = false;  // known by the script's mark rather than the desktop entry's
};

State WholeFileState(const Integration& self, std::string* detail) {
  std::string text;
  if (!Exists(FinalPath(self.path))) return State::kMissing;
  if (!ReadFile(self.path, &text)) {
    *detail = "cannot be read";
    return State::kBroken;
  }
  if (!(self.script ? platform::HasScriptMark(text) : platform::HasDesktopMark(text))) {
    *detail = "a file of that name that is not emberbox's own is in the way";
    return State::kForeign;
  }
  if (text != self.text) *detail = "out of date: 'emberbox integrate on' rewrites it";
  return State::kInstalled;
}

bool InstallWholeFile(const Integration& self, std::string* error) {
  std::string detail;
  const State state = WholeFileState(self, &detail);
  if (state == State::kForeign || state == State::kBroken) {
    *error = self.path + ": " + detail + "; left alone";
    return false;
  }
  if (state == State::kInstalled && detail.empty()) return true;
  return WriteAtomically(self.path, self.text, self.mode, error);
}

bool RemoveWholeFile(const Integration& self, std::string* error) {
  std::string detail;
  const State state = WholeFileState(self, &detail);
  if (state == State::kForeign || state == State::kBroken) {
    *error = self.path + ": " + detail + "; left alone";
    return false;
  }
  if (state == State::kMissing) return true;
  // What `on` wrote: through a link, the file it leads to; the link is the user's and stays.
  const std::string file = FinalPath(self.path);
  if (unlink(file.c_str()) != 0) {
    *error = "cannot remove " + file + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string ThunarActionText() {
  std::string command;
  for (const std::string& word : SendCommand()) command += platform::ShellQuote(word) + " ";
  return platform::ThunarAction(kThunarId, kMenuText, kDescription, kIcon, command + "%F");
}

State ThunarState(const Integration& self, std::string* detail) {
  std::string text, error;
  if (!Exists(FinalPath(self.path))) return State::kMissing;
  bool found = false;
  if (!ReadFile(self.path, &text) || !platform::FindThunarAction(text, kThunarId, &found, &error)) {
    *detail = error.empty() ? "cannot be read" : "is not a well-formed actions file: " + error;
    return State::kBroken;
  }
  if (found && text.find(ThunarActionText()) == std::string::npos) {
    *detail = "out of date: 'emberbox integrate on' rewrites it";
  }
  return found ? State::kInstalled : State::kMissing;
}

bool InstallThunar(const Integration& self, std::string* error) {
  std::string text, out;
  struct stat st {};
  const bool exists = stat(self.path.c_str(), &st) == 0;
  if (!exists) return WriteAtomically(self.path, platform::NewThunarActions(ThunarActionText()), 0644, error);
  if (!ReadFile(self.path, &text)) {
    *error = "cannot read " + self.path;
    return false;
  }
  std::string why;
  if (!platform::PutThunarAction(text, kThunarId, ThunarActionText(), &out, &why)) {
    *error = self.path + " is not a well-formed actions file (" + why + "); left alone";
    return false;
  }
  return out == text || WriteAtomically(self.path, out, st.st_mode & 07777, error);
}

bool RemoveThunar(const Integration& self, std::string* error) {
  std::string text, out, why;
  struct stat st {};
  if (stat(self.path.c_str(), &st) != 0) return true;
  bool removed = false;
  if (!ReadFile(self.path, &text)) {
    *error = "cannot read " + self.path;
    return false;
  }
  if (!platform::RemoveThunarAction(text, kThunarId, &out, &removed, &why)) {
    *error = self.path + " is not a well-formed actions file (" + why + "); left alone";
    return false;
  }
  return !removed || WriteAtomically(self.path, out, st.st_mode & 07777, error);
}

// The explorer beside this program (installed) or in the build tree's explorer folder; "" when none.
std::string ExplorerProgram() {
  const std::string self = ThisProgram();
  const std::string folder = self.substr(0, self.find_last_of('/'));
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
  const char* machine = std::getenv("EMBERBOX_HOME");
  if (machine && *machine) command = {"env", "EMBERBOX_HOME=" + platform::MachineHome()};
  command.push_back(ExplorerProgram());
  command.push_back("--bin");
  return command;
}

State LauncherState(const Integration& self, std::string* detail) {
  if (ExplorerProgram().empty()) {
    *detail = "emberbox-explorer is not installed beside this program";
    return State::kBroken;
  }
  return WholeFileState(self, detail);
}

bool InstallLauncher(const Integration& self, std::string* error) {
  std::string detail;
  if (LauncherState(self, &detail) == State::kBroken && ExplorerProgram().empty()) {
    *error = detail;
    return false;
  }
  if (!InstallWholeFile(self, error)) return false;
  std::string why;
  if (!desktop::MarkTrusted(self.path, &why)) {
    std::cerr << "emberbox: Desktop launcher: executable, but not marked trusted for GNOME: " << why << "\n";
  }
  return true;
}

std::vector<Integration> Integrations(std::string* error) {
  std::string exec;
  if (!platform::DesktopExec(SendCommand(), "%F", &exec)) {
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
       .text = platform::NautilusScript(SendCommand()),
       .mode = 0755,
       .script = true},
      {.what = "Dolphin service menu",
       .path = data + "/kio/servicemenus/emberbox-send.desktop",
       .state = WholeFileState,
       .install = InstallWholeFile,
       .remove = RemoveWholeFile,
       .text = platform::DolphinServiceMenu(kMenuText, kIcon, exec),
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
       .text = platform::BinDesktopEntry("Emberbox", kDescription, kIcon, exec),
       .mode = 0644,
       .script = false},
  };
  const std::string launcher = desktop::BinLauncherPath();
  std::string launcher_exec;
  if (!launcher.empty() && platform::DesktopExec(LauncherCommand(), "%F", &launcher_exec)) {
    all.push_back({.what = "Desktop launcher",
                   .path = launcher,
                   .state = LauncherState,
                   .install = InstallLauncher,
                   .remove = RemoveWholeFile,
                   .text = desktop::BinLauncherText(launcher_exec, desktop::RegisteredBinPicture(), platform::MachineHome()),
                   .mode = 0755,
                   .script = false});
  }
  std::vector<std::string> tray = LauncherCommand();
  tray.back() = "--tray";
  std::string tray_exec;
  if (!ExplorerProgram().empty() && platform::DesktopExec(tray, "", &tray_exec)) {
    while (!tray_exec.empty() && tray_exec.back() == ' ') tray_exec.pop_back();
    all.push_back({.what = kTrayWhat,
                   .path = ConfigHome() + "/autostart/emberbox-tray.desktop",
                   .state = WholeFileState,
                   .install = InstallWholeFile,
                   .remove = RemoveWholeFile,
                   .text = desktop::TrayAutostartText(tray_exec),
                   .mode = 0644,
                   .script = false});
  }
  // The launcher's two pictures, from the bin's library, where the icon theme has none (a build that
  // is not installed); a copy put here before the theme had one is still known, to be removed.
  cli::ModuleExports module;
  std::string ignored;
  if (!cli::LoadModule(&module, &ignored)) return all;
  for (const auto& [what, picture, resource] : {std::tuple{"Empty bin icon", desktop::BinPicture::kEmpty, 101},
                                                std::tuple{"Full bin icon", desktop::BinPicture::kFull, 102}}) {
    const std::string path = desktop::UserIconPath(desktop::IconName(picture));
    std::string svg;
    if (!desktop::ThemeIconFile(desktop::IconName(picture)).empty() && !Exists(path)) continue;
    if (!platform::ReadElfSection(module.path, ".emberbox.icon." + std::to_string(resource), &svg)) continue;
    all.push_back({.what = what,
                   .path = path,
                   .state = WholeFileState,
                   .install = InstallWholeFile,
                   .remove = RemoveWholeFile,
                   .text = desktop::MarkedPicture(svg),
                   .mode = 0644,
                   .script = false});
  }
  return all;
}

int Run(const std::string& mode, bool tray) {
  std::string error;
  const std::vector<Integration> all = Integrations(&error);
  if (all.empty()) {
    std::cerr << "emberbox: " << error << "\n";
    return kExitFailure;
  }
  int status = kExitOk;
  for (const Integration& each : all) {
    std::string detail;
    // The panel icon starts at login only when asked for; off takes it away in any case.
    if (mode == "on" && !tray && std::string(each.what) == kTrayWhat) continue;
    if (mode == "status") {
      const State state = each.state(each, &detail);
      std::cout << each.what << ": "
                << (state == State::kInstalled ? "installed"
                    : state == State::kBroken  ? "unknown"
                                               : "not installed")
                << " (" << each.path << ")" << (detail.empty() ? "" : ": " + detail) << "\n";
      continue;
    }
    const bool was = each.state(each, &detail) == State::kInstalled;
    if (!(mode == "on" ? each.install(each, &error) : each.remove(each, &error))) {
      std::cerr << "emberbox: " << each.what << ": " << error << "\n";
      status = kExitFailure;
      continue;
    }
    if (mode == "on") {
      std::cout << each.what << (was && detail.empty() ? ": already installed" : ": installed") << " (" << each.path
                << ")\n";
    } else if (was) {
      std::cout << each.what << ": removed (" << each.path << ")\n";
    }
  }
  return status;
}

}  // namespace

void AddIntegrateCommand(CLI::App& app, int& status) {
  auto* cmd =
      app.add_subcommand("integrate", "Put \"Send to Emberbox\" into the desktop's file managers, or take it out");
  auto mode = std::make_shared<std::string>();
  cmd->add_option("MODE", *mode, "on, off or status")->required()->check(CLI::IsMember({"on", "off", "status"}));
  auto tray = std::make_shared<bool>(false);
  cmd->add_flag("--tray", *tray,
                "With on: also start the bin's panel icon (emberbox-explorer --tray) at login, from\n"
                "$XDG_CONFIG_HOME/autostart; off removes it");
  cmd->footer(
      "Example: emberbox integrate on\n\n"
      "For the current user: a Nautilus script ($XDG_DATA_HOME/nautilus/scripts), a Dolphin service\n"
      "menu ($XDG_DATA_HOME/kio/servicemenus), a Thunar custom action ($XDG_CONFIG_HOME/Thunar/uca.xml,\n"
      "the user's own actions kept as they are) and an application entry for the bin\n"
      "($XDG_DATA_HOME/applications). Each runs 'emberbox send --terminal' on the selection, with this\n"
      "program's own path: items on fixed drives move into the bin without a question; a send that has\n"
      "one (items on drives without a bin are shredded) asks it in a terminal window. 'off' removes only\n"
      "what 'on' wrote; a file of the same name that is not emberbox's own is left alone and reported,\n"
      "by 'on' and 'off' alike. A file that is a link is written and removed through it; the link stays.\n"
      "'status' says what is installed.\n\n"
      "Also the bin on the desktop: Emberbox.desktop in the desktop folder (xdg-user-dir DESKTOP),\n"
      "executable and marked trusted for GNOME where gio can, opening the bin's window\n"
      "(emberbox-explorer --bin) and sending the files dropped on it. Its icon is the bin's empty or full\n"
      "picture and follows the bin: whatever process changes the bin rewrites it. Where the icon theme\n"
      "lacks the two pictures, they go to $XDG_DATA_HOME/icons/hicolor/scalable/apps.");
  cmd->callback([&status, mode, tray] { status = Run(*mode, *tray); });
}

}  // namespace emberbox::cli
