/*
 * Builds the desktop-entry texts for the bin's launcher and its tray autostart, and keeps the
 * launcher's Icon line in step with the bin's registered picture. When an image-change notice
 * arrives, the hook installed by FollowBinIconOnDesktop reads the registry's picture, checks the
 * launcher's mark and machine line, swaps the first Icon line, and replaces the file only if its
 * text differs. The other functions find icon files in the theme, give the user's own icon path,
 * wrap an SVG with the mark, and ask gio to mark a launcher trusted.
 */
#include "desktop/bin_launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "desktop/desktop_folder.h"
#include "desktop/file_replace.h"
#include "platform/base/machine.h"
#include "platform/registry/registry.h"
#include "desktop/desktop_menus.h"
#include "platform/windows/windows.h"
#include "store/class_ids.h"

namespace emberbox::desktop {

namespace {

constexpr char kComment[] = "The Emberbox bin: drop files here to send them to it, open it to see what it holds";

// The lines of `text`, each without its line end.
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
  // Each line's starting offset is passed along with it, so WithPicture can replace the line in
  // place. A final "\n" does not produce an empty last line.
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    each(text.substr(at, end - at), at);
    at = end + 1;
  }
}

}  // namespace

BinPicture RegisteredBinPicture() {
  const std::string key = std::string("CLSID\\") + kEmberboxFolderClsid + "\\DefaultIcon";
  const std::string shown = platform::ReadStringValue(HKEY_CLASSES_ROOT, key);
  const std::string full = platform::ReadStringValue(HKEY_CLASSES_ROOT, key, "FULL");
  // An unregistered bin reads as two empty strings. Requiring a non-empty match makes that case
  // count as empty rather than full.
  return !shown.empty() && shown == full ? BinPicture::kFull : BinPicture::kEmpty;
}

const char* IconName(BinPicture picture) { return picture == BinPicture::kFull ? kFullIcon : kEmptyIcon; }

std::string BinLauncherText(std::string_view exec, BinPicture picture, std::string_view machine) {
  // The machine line comes after everything BinDesktopEntry writes, and IsOwnLauncher needs it to
  // be on a line of its own.
  return BinDesktopEntry("Emberbox", kComment, IconName(picture), exec) + kMachineKey + "=" +
         std::string(machine) + "\n";
}

std::string TrayAutostartText(std::string_view exec) {
  std::string out = "[Desktop Entry]\n";
  out += "Type=Application\n";
  out += "Name=Emberbox in the panel\n";
  out += "Comment=The Emberbox bin in the notification area, its icon empty or full as the bin is\n";
  // The autostart entry always names the empty picture. The launcher is the only entry that gets
  // rewritten.
  out += std::string("Icon=") + kEmptyIcon + "\n";
  out += "Exec=" + std::string(exec) + "\n";
  out += "Terminal=false\n";
  out += "X-GNOME-Autostart-enabled=true\n";
  out += std::string(kDesktopMark) + "\n";
  return out;
}

std::string BinLauncherPath() {
  const std::string folder = UserDesktopFolder();
  return folder.empty() ? "" : folder + "/" + kLauncherName;
}

bool IsOwnLauncher(std::string_view text, std::string_view machine) {
  if (!HasDesktopMark(text)) return false;
  bool same = false;
  const std::string wanted = std::string(kMachineKey) + "=" + std::string(machine);
  // A line counts only if it matches exactly. A launcher of another machine, or one with spaces
  // around "=", is not ours.
  ForEachLine(text, [&](std::string_view line, size_t) { same = same || line == wanted; });
  return same;
}

std::string WithPicture(std::string_view text, BinPicture picture) {
  std::string out(text);
  const std::string line = std::string("Icon=") + IconName(picture);
  // The entry's one Icon key (a launcher of this integration has no other group).
  size_t found = std::string::npos, length = 0;
  ForEachLine(text, [&](std::string_view each, size_t at) {
    // Only the first Icon line is taken. For example, "Icon=emberbox-empty" at offset 40 with the
    // full picture becomes "Icon=emberbox-full" at the same offset.
    if (found == std::string::npos && each.starts_with("Icon=")) {
      found = at;
      length = each.size();
    }
  });
  // With no Icon line at all, the text comes back unchanged and the launcher is left as it is.
  if (found == std::string::npos || text.substr(found, length) == line) return out;
  return out.replace(found, length, line);
}

bool ShowPictureOnLauncher(const std::string& path, BinPicture picture, std::string* error) {
  std::string text;
  struct stat st {};
  // A missing path, a missing or unreadable file, a foreign launcher and one already showing the
  // picture all count as nothing to do, so they return true.
  if (path.empty() || stat(path.c_str(), &st) != 0 || !ReadWholeFile(path, &text)) return true;
  if (!IsOwnLauncher(text, platform::MachineHome())) return true;
  const std::string wanted = WithPicture(text, picture);
  if (wanted == text) return true;
  // The permission bits are carried over, so the launcher keeps the executable bit it needs in
  // order to run.
  return ReplaceFile(path, wanted, st.st_mode & 07777, error);
}

bool MarkTrusted(const std::string& path, std::string* error) {
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  // All three standard streams go to /dev/null, so gio's output never reaches the caller's
  // terminal.
  posix_spawn_file_actions_addopen(&quiet, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = "gio", verb = "set", type = "-t", string = "string", key = "metadata::trusted", value = "true";
  std::string target = path;
  // posix_spawnp takes non-const char pointers, so each argument is held in a writable string of
  // its own.
  char* arguments[] = {program.data(), verb.data(), type.data(), string.data(), target.data(), key.data(), value.data(),
                       nullptr};
  pid_t child = 0;
  // posix_spawnp searches PATH for gio. Any spawn failure is reported as gio being missing.
  const int failed = posix_spawnp(&child, "gio", &quiet, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (failed) {
    *error = "gio is not installed";
    return false;
  }
  int status = 0;
  // The wait is retried when a signal interrupts it, so the child's real status is always
  // collected.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A signal or a non-zero exit both count as refused.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = "gio could not set it (no file-metadata service in this session)";
    return false;
  }
  return true;
}

std::string ThemeIconFile(std::string_view name) {
  const char* set = std::getenv("XDG_DATA_DIRS");
  const std::string dirs = set && *set ? set : "/usr/local/share:/usr/share";
  size_t at = 0;
  // The loop runs while at <= size, so the last folder after the final ':' is visited too.
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string apps_root = dirs.substr(at, end - at) + "/icons/hicolor";
    at = end + 1;
    std::error_code failed;
    // The error_code overload makes a missing hicolor folder yield no entries instead of throwing.
    // Size folders come in the directory's own order, and within each one .svg is tried before
    // .png.
    for (const auto& size : std::filesystem::directory_iterator(apps_root, failed)) {
      for (const char* ending : {".svg", ".png"}) {
        const std::filesystem::path file = size.path() / "apps" / (std::string(name) + ending);
        if (std::filesystem::exists(file, failed)) return file.string();
      }
    }
  }
  return "";
}

std::string UserIconPath(std::string_view name) {
  const char* data = std::getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME counts only when it is an absolute path. Otherwise the default under the home
  // folder is used.
  const std::string data_home = data && data[0] == '/' ? data : platform::UserHome() + "/.local/share";
  return data_home + "/icons/hicolor/scalable/apps/" + std::string(name) + ".svg";
}

std::string MarkedPicture(std::string_view svg) {
  // A trailing newline is added only when the SVG lacks one.
  return "<!--\n" + std::string(kDesktopMark) + "\n-->\n" + std::string(svg) + (svg.ends_with('\n') ? "" : "\n");
}

void FollowBinIconOnDesktop() {
  platform::SetShellChangeHook([](LONG event, LPARAM) {
    // Only image-change notices lead to a refresh. Any error is dropped, because the next notice
    // tries again.
    if (event != SHCNE_UPDATEIMAGE) return;
    std::string ignored;  // nothing is reported from a refresh; the next one tries again
    ShowPictureOnLauncher(BinLauncherPath(), RegisteredBinPicture(), &ignored);
  });
}

}  // namespace emberbox::desktop
