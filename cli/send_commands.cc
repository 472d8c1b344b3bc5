// emberbox send, icon and status: the host's side of the library's exports, and the bin's state.
#include <fcntl.h>
#include <sys/stat.h>
#include <climits>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/assurance_json.h"
#include "cli/command.h"
#include "cli/module.h"
#include "cli/not_sent.h"
#include "store/class_ids.h"
#include "platform/files/drives.h"
#include "platform/files/paths.h"
#include "platform/files/resolution_scope.h"
#include "platform/registry/registry.h"
#include "restore/bin_icon.h"
#include "view/bin_rows.h"
#include "cli/terminal.h"

namespace emberbox::cli {

namespace {

// lstat rather than stat, so a symlink counts as existing even when its target is gone; the link
// itself is what is sent.
bool HostExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// The current folder, read once for all the paths of a command ("." when it cannot be read).
std::string CurrentFolder() {
  char cwd[PATH_MAX];
  // getcwd fails, for example, when the current folder has been removed or its path exceeds
  // PATH_MAX; "." then keeps relative paths relative.
  return getcwd(cwd, sizeof cwd) ? cwd : ".";
}

// `path` made absolute from `folder` (CurrentFolder()).
std::string AbsolutePath(const std::string& path, const std::string& folder) {
  // Example: "a.txt" with folder "/home/u" gives "/home/u/a.txt"; "/tmp/x" is returned unchanged;
  // an empty path gives "/home/u/".
  return !path.empty() && path[0] == '/' ? path : folder + "/" + path;
}

// Each host path is checked and converted on its own. The library is loaded and called once, with
// all the paths that passed, and only if at least one did.
int Send(const std::vector<std::string>& hosts, bool yes) {
  // A path that cannot be sent is told, with why, and the others are sent all the same, as rm does.
  std::vector<std::string> windows, sent;
  int status = kExitOk;
  platform::ResolutionScope resolutions;  // the paths' folders are resolved once for all of them
  const std::string cwd = CurrentFolder();  // and the current folder read once
  for (const std::string& host : hosts) {
    std::string path, error;
    // A missing path is reported and skipped; the loop goes on with the rest.
    if (!HostExists(host)) {
      std::cerr << "emberbox: " << host << ": no such file or folder\n";
      status = kExitFailure;
    } else if (!platform::HostToWindowsPath(AbsolutePath(host, cwd), &path, &error)) {
      std::cerr << "emberbox: " << host << ": " << error << "\n";
      status = kExitFailure;
    } else {
      windows.push_back(path);
      sent.push_back(host);
    }
  }
  // Returns without loading the library. The status is already kExitFailure from the errors that
  // emptied the list.
  if (windows.empty()) {
    std::cerr << "Nothing was sent.\n";
    return status;
  }
  ModuleExports module;
  std::string error;
  if (!LoadModule(&module, &error)) {
    std::cerr << "emberbox: " << error << "\n";
    return kExitFailure;
  }
  // The library reads no further than count x 260 bytes: the buffer holds at least that much.
  std::string buffer;
  // Each path is followed by a NUL and the list ends with one more. Example: "C:\a" and "D:\b"
  // give "C:\a\0D:\b\0\0", 11 bytes.
  for (const std::string& path : windows) buffer += path + '\0';
  buffer += '\0';
  // std::max means the buffer is only ever padded, never cut. For the two paths above it grows
  // from 11 to 2 x 260 + 1 = 521 bytes of NUL padding.
  buffer.resize(std::max(buffer.size(), windows.size() * 260 + 1), '\0');
  // The --yes answer is set before the export is called.
  UseTerminal(yes);
  module.ExtPreparateData(buffer.data(), static_cast<int>(windows.size()), 1);
  // TellNotSent is given the host names, not the Windows paths, so any report names paths as the
  // user typed them; a false result makes the exit status 1.
  if (!TellNotSent(sent)) status = kExitFailure;
  return status;
}

// True when the send of `hosts` has a question to ask: an item lies on a lettered drive without a bin.
bool AsksQuestion(const std::vector<std::string>& hosts) {
  for (const std::string& host : hosts) {
    std::string path, error;
    // Paths that are missing or cannot be converted are skipped here; Send reports them later.
    if (!HostExists(host) || !platform::HostToWindowsPath(host, &path, &error)) continue;
    // The drive root is taken from the first two characters: "D:\docs\a.txt" gives "D:\".
    const std::string root = path.substr(0, 2) + "\\";
    const UINT type = GetDriveTypeA(root.c_str());
    // DRIVE_NO_ROOT_DIR is treated like a fixed drive and asks nothing. Any other type, such as
    // removable, remote, CD-ROM, RAM disk or unknown, means a question is due.
    if (type != DRIVE_FIXED && type != DRIVE_NO_ROOT_DIR) return true;
  }
  return false;
}

// Opening /dev/tty succeeds only when the process has a controlling terminal. O_NOCTTY stops the
// open from acquiring one, and the descriptor is closed at once.
bool HasTerminal() {
  const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::string FindInPath(const std::string& program) {
  // A name containing a slash is checked as given and is never searched for in PATH.
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0 ? program : "";
  const char* path = std::getenv("PATH");
  // An unset PATH falls back to "/usr/bin:/bin".
  std::string folders = path ? path : "/usr/bin:/bin";
  // The test `at <= size` lets a trailing colon produce a final empty entry. Empty entries (end ==
  // at) are skipped, so "/a::/b" searches only "/a" and "/b".
  for (size_t at = 0; at <= folders.size();) {
    size_t end = folders.find(':', at);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate = folders.substr(at, end - at) + "/" + program;
    if (end > at && access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return "";
}

// Runs `command` in a terminal window: $TERMINAL, or the first terminal emulator found, with the option
// that makes it run a command. Returns only when none could be started.
void ExecInTerminalWindow(const std::vector<std::string>& command) {
  struct Emulator {
    std::string program;
    const char* run;
  };
  std::vector<Emulator> emulators;
  // A non-empty $TERMINAL is tried first, with -e as its run option.
  if (const char* chosen = std::getenv("TERMINAL"); chosen && *chosen) emulators.push_back({chosen, "-e"});
  for (const Emulator& each : {Emulator{"x-terminal-emulator", "-e"}, Emulator{"gnome-terminal", "--"},
                               Emulator{"konsole", "-e"}, Emulator{"xfce4-terminal", "-x"},
                               Emulator{"mate-terminal", "-x"}, Emulator{"xterm", "-e"}}) {
    emulators.push_back(each);
  }
  // On success execv replaces this process and never returns. A failed exec falls through to the
  // next emulator, so the loop ends only when none could be started.
  for (const Emulator& each : emulators) {
    const std::string program = FindInPath(each.program);
    if (program.empty()) continue;
    std::vector<std::string> words{program, each.run};
    words.insert(words.end(), command.begin(), command.end());
    std::vector<char*> argv;
    // argv points into `words`, which stays alive until execv has copied the arguments.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
  }
}

// The command a terminal window runs: this program with `arguments`, then a pause, so that what it
// said can be read before the window closes.
std::vector<std::string> WindowCommand(const std::vector<std::string>& arguments) {
  char self[4096];
  // readlink does not NUL-terminate, so the string is built from the returned length. If the read
  // fails, "emberbox" is left for the shell to find in PATH.
  const ssize_t size = readlink("/proc/self/exe", self, sizeof self - 1);
  // sh receives the program as $0 and the appended arguments as "$@". The script saves the
  // program's exit status, waits for Enter, then exits with that saved status.
  std::vector<std::string> command{"/bin/sh", "-c",
                                   "\"$0\" \"$@\"; status=$?; echo; printf 'Press Enter to close this window. '; "
                                   "read answer; exit $status",
                                   size > 0 ? std::string(self, static_cast<size_t>(size)) : "emberbox"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

// The icon the registry shows for the bin: the DefaultIcon key's default value; "" when unregistered.
std::string RegisteredIcon() {
  return platform::ReadStringValue(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kEmberboxFolderClsid + "\\DefaultIcon");
}

}  // namespace

// Each option target is a shared_ptr captured by its callback, so the bound variables outlive this
// function.
void AddSendCommands(CLI::App& app, int& status) {
  auto* send = app.add_subcommand("send", "Send files and folders to the bin");
  auto paths = std::make_shared<std::vector<std::string>>();
  auto yes = std::make_shared<bool>(false);
  auto terminal = std::make_shared<bool>(false);
  send->add_option("PATH", *paths, "Files and folders, as host paths");
  send->add_flag("-y,--yes", *yes, "Answer Yes to the question about items on drives without a bin");
  send->add_flag("--terminal", *terminal,
                 "Without a terminal (as from a file manager), ask a question that is due in a terminal window");
  send->footer(
      "Example: emberbox send ~/old-report.doc ~/Drafts\n\n"
      "Items on fixed drives move into their drive's bin folder (never copied) and can be restored;\n"
      "items on removable, CD-ROM, network or RAM drives have no bin and are shredded in place, after a\n"
      "question. A link is sent as itself, never its target. A path that cannot be sent (missing,\n"
      "outside every drive, on a drive that has no bin for you, an answer No) is told on stderr with\n"
      "its reason, and the others are sent all the same; the exit status is then 1.\n\n"
      "--terminal is what the file managers' \"Send to Emberbox\" runs (see integrate): when the process\n"
      "has no terminal and the send has a question to ask, the send runs again in a terminal window\n"
      "($TERMINAL or the first terminal emulator found) so that the question can be answered there;\n"
      "without a question, or without an emulator, the send runs at once and a question gets its safe\n"
      "answer No. Without PATH it shows the bin's items in a terminal window.");
  send->callback([&status, paths, yes, terminal] {
    // The send moves to a terminal window only with --terminal, without --yes, and when no
    // controlling terminal exists; otherwise it runs right here.
    if (*terminal && !*yes && !HasTerminal()) {
      if (paths->empty()) {
        // Returns only when no emulator could be started; control then reaches the PATH-required
        // error below.
        ExecInTerminalWindow(WindowCommand({"list"}));
      } else if (AsksQuestion(*paths)) {
        // "--" keeps a path that starts with '-' from being read as an option. The paths are made
        // absolute because the new window may start in another folder.
        std::vector<std::string> arguments{"send", "--"};
        const std::string cwd = CurrentFolder();
        for (const std::string& path : *paths) arguments.push_back(AbsolutePath(path, cwd));
        ExecInTerminalWindow(WindowCommand(arguments));
        // Reached only when every exec failed. The send below then runs without a terminal, so a
        // question gets the answer No.
        std::cerr << "emberbox: no terminal emulator was found to ask in; items on drives without a bin are "
                     "not shredded\n";
      }
    }
    if (paths->empty()) {
      std::cerr << "emberbox send: PATH is required\nRun with --help for more information.\n";
      status = kExitUsage;
      return;
    }
    status = Send(*paths, *yes);
  });

  auto* icon = app.add_subcommand("icon", "Bring the bin icon up to date with the bin");
  icon->footer("Example: emberbox icon");
  icon->callback([&status] {
    ModuleExports module;
    std::string error;
    if (!LoadModule(&module, &error)) {
      std::cerr << "emberbox: " << error << "\n";
      status = kExitFailure;
      return;
    }
    // UpdateIcon's result is not checked, so the exit status is 0 once the library has loaded.
    module.UpdateIcon();
    status = kExitOk;
  });

  auto* state = app.add_subcommand("status", "Say whether the bin is empty or full, and which library the shell has registered");
  auto json = std::make_shared<bool>(false);
  state->add_flag("--json", *json,
                  "Print one JSON object: empty, items, icon, library (registered, exists, in_use), drives (what "
                  "shredding guarantees on each)");
  state->footer(
      "Example: emberbox status\n\n"
      "The library line names the Emberbox.so the shell has registered and says whether it still exists;\n"
      "'emberbox register' registers the one this program uses (in_use in --json) in its place.");
  state->callback([&status, json] {
    size_t items = view::CountBinRows();
    bool empty = restore::IsBinEmpty();
    std::string icon = RegisteredIcon();
    RegisteredModule registered;
    const bool is_registered = FindRegisteredModule(&registered);
    const std::string in_use = ModuleInUse();
    if (*json) {
      platform::ShredAssessor assessor;
      // A value that is unknown becomes JSON null rather than an empty string.
      auto text_or_null = [](bool known, const std::string& text) {
        return known ? nlohmann::ordered_json(text) : nlohmann::ordered_json();
      };
      nlohmann::ordered_json library = {{"registered", text_or_null(is_registered, registered.value)},
                                        {"exists", is_registered && !registered.host.empty()},
                                        {"in_use", text_or_null(!in_use.empty(), in_use)}};
      nlohmann::ordered_json out = {{"empty", empty}, {"items", items}, {"icon", text_or_null(!icon.empty(), icon)},
                                    {"library", library}, {"drives", DrivesAssuranceJson(assessor)}};
      std::cout << out.dump() << "\n";
    } else {
      std::cout << "The bin is " << (empty ? "empty" : "full") << ": " << items << " item(s) listed.\n"
                << "Icon: " << (icon.empty() ? "(the bin is not registered with the shell)" : icon) << "\n"
                << "Library: ";
      if (!is_registered) {
        std::cout << "none registered";
      } else if (registered.host.empty()) {
        std::cout << registered.value << ", which no longer exists";
      } else {
        std::cout << registered.value;
      }
      // The hint appears when this program's library is known and either nothing is registered or
      // a different library is.
      if (!in_use.empty() && (!is_registered || registered.host != in_use)) {
        std::cout << " ('emberbox register' registers " << in_use << ")";
      }
      std::cout << "\n";
    }
    // The status command always exits 0, even when the bin is unregistered or the library is
    // missing.
    status = kExitOk;
  });
}

}  // namespace emberbox::cli
