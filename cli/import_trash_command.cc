// emberbox import-trash: items of the desktop's trash (the FreeDesktop trash of the home folder and of
// the top folder of each mounted drive) moved into the bin of their first drive, each recorded with the
// place it was trashed from, so that the bin restores it there or shreds it. The trash's own files are
// kept consistent: an item's ".trashinfo" goes once the item has moved, and its "directorysizes" line.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/module.h"
#include "intake/import_to_bin.h"
#include "platform/files/file_time.h"
#include "platform/files/paths.h"
#include "platform/files/trash_info.h"
#include "restore/bin_icon.h"

namespace emberbox::cli {

namespace {

constexpr char kInfoSuffix[] = ".trashinfo";
// A ".trashinfo" is a few lines; anything far larger is not one.
constexpr size_t kLongestInfo = 64 * 1024;
// "directorysizes" has a short line for each trashed folder.
constexpr size_t kLongestDirectorySizes = 16 * 1024 * 1024;

struct Trash {
  std::string folder;  // holds files/ and info/
  std::string top;     // the drive's top folder, "" for the home trash
  std::string base;    // what a relative Path is relative to: the top folder, or the folder holding the home trash
};

struct Item {
  const Trash* trash;
  std::string name;  // its name in files/
};

bool IsFolder(const std::string& path, struct stat* st) { return lstat(path.c_str(), st) == 0 && S_ISDIR(st->st_mode); }

// $XDG_DATA_HOME, which holds the home trash.
std::string DataHome() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return data;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.local/share";
}

// The mount points of the mount table (the second field, with its octal escapes "\040" undone).
std::vector<std::string> MountPoints() {
  const char* table = std::getenv("EMBERBOX_MOUNTS");
  std::ifstream in(table && *table ? table : "/proc/self/mounts");
  std::vector<std::string> points;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, point;
    if (!(fields >> device >> point)) continue;
    std::string decoded;
    for (size_t i = 0; i < point.size(); ++i) {
      auto octal = [&](size_t at) { return at < point.size() && point[at] >= '0' && point[at] <= '7'; };
      if (point[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
        decoded += static_cast<char>((point[i + 1] - '0') * 64 + (point[i + 2] - '0') * 8 + (point[i + 3] - '0'));
        i += 3;
      } else {
        decoded += point[i];
      }
    }
    points.push_back(decoded);
  }
  return points;
}

// The trashes of this user: the home trash, and on each mounted drive "$top/.Trash/$uid" (only when
// .Trash is a real folder with the sticky bit, as the trash's rules demand) and "$top/.Trash-$uid"
// (a real folder of this user's).
std::vector<Trash> FindTrashes() {
  std::vector<Trash> trashes;
  std::set<std::pair<dev_t, ino_t>> seen;
  auto add = [&](const std::string& folder, const std::string& top, const std::string& base) {
    struct stat st {};
    if (!IsFolder(folder, &st) || st.st_uid != getuid() || !seen.insert({st.st_dev, st.st_ino}).second) return;
    trashes.push_back({folder, top, base});
  };
  add(DataHome() + "/Trash", "", DataHome());
  const std::string uid = std::to_string(getuid());
  for (const std::string& top : MountPoints()) {
    const std::string base = top == "/" ? "" : top;
    struct stat shared {};
    if (IsFolder(base + "/.Trash", &shared) && (shared.st_mode & S_ISVTX)) add(base + "/.Trash/" + uid, top, top);
    add(base + "/.Trash-" + uid, top, top);
  }
  return trashes;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Drops the item's line from the trash's "directorysizes", by a rewrite renamed over it. A
// "directorysizes" that is no plain file is left as it is, and told.
void ForgetDirectorySize(const Item& item) {
  const std::string path = item.trash->folder + "/directorysizes";
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return;  // none: nothing to keep consistent
  std::string text, error;
  if (!platform::ReadTrashFile(path, kLongestDirectorySizes, &text, &error)) {
    std::cerr << "emberbox: " << path << " cannot be read (" << error << "); its line for " << item.name
              << " stays\n";
    return;
  }
  bool removed = false;
  const std::string kept = platform::RemoveDirectorySize(text, item.name, &removed);
  if (!removed) return;
  // A new file of this process's own, never one that something already put at that name.
  const std::string temporary = path + ".emberbox-" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 07777);
  if (fd < 0) return;
  size_t written = 0;
  while (written < kept.size()) {
    const ssize_t n = write(fd, kept.data() + written, kept.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool whole = written == kept.size() && fsync(fd) == 0;
  close(fd);
  if (!whole || rename(temporary.c_str(), path.c_str()) != 0) unlink(temporary.c_str());
}

enum class Outcome { kImported, kLeft };

Outcome Import(intake::BinImport& bin, const Item& item, const std::string& original, const platform::TrashInfo& info) {
  const std::string where = item.name + " (in " + item.trash->folder + ")";
  std::string windows_original, windows_item, error;
  if (!platform::HostToWindowsPath(original, &windows_original, &error)) {
    std::cerr << "emberbox: " << where << ": its original place " << original << " is on no drive: " << error
              << "; left in the trash\n";
    return Outcome::kLeft;
  }
  const std::string host = item.trash->folder + "/files/" + item.name;
  if (!platform::HostToWindowsPath(host, &windows_item, &error)) {
    std::cerr << "emberbox: " << where << ": the trash is on no drive: " << error << "; left in the trash\n";
    return Outcome::kLeft;
  }
  SYSTEMTIME date{};
  date.wYear = static_cast<WORD>(info.deleted.year);
  date.wMonth = static_cast<WORD>(info.deleted.month);
  date.wDay = static_cast<WORD>(info.deleted.day);
  date.wHour = static_cast<WORD>(info.deleted.hour);
  date.wMinute = static_cast<WORD>(info.deleted.minute);
  date.wSecond = static_cast<WORD>(info.deleted.second);
  FILETIME deleted{};
  SystemTimeToFileTime(&date, &deleted);
  if (!bin.Import(windows_item, windows_original, deleted, &error)) {
    std::cerr << "emberbox: " << where << ": " << error << "; left in the trash\n";
    return Outcome::kLeft;
  }
  const std::string info_path = item.trash->folder + "/info/" + item.name + kInfoSuffix;
  if (unlink(info_path.c_str()) != 0) {
    std::cerr << "emberbox: " << where << ": moved into the bin, but its .trashinfo could not be removed\n";
  }
  ForgetDirectorySize(item);
  std::cout << "Imported " << original << "\n";
  return Outcome::kImported;
}

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  std::string out = getcwd(cwd, sizeof cwd) ? cwd : "";
  out += "/" + path;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

int ImportTrash(const std::vector<std::string>& wanted) {
  const std::vector<Trash> trashes = FindTrashes();
  intake::BinImport bin;
  std::vector<bool> found(wanted.size(), false);
  int status = kExitOk;
  size_t imported = 0, left = 0;
  for (const Trash& trash : trashes) {
    std::set<std::string> infos;
    for (const std::string& name : Names(trash.folder + "/info")) {
      if (name.size() > sizeof kInfoSuffix - 1 && name.ends_with(kInfoSuffix)) {
        infos.insert(name.substr(0, name.size() - (sizeof kInfoSuffix - 1)));
      }
    }
    for (const std::string& name : Names(trash.folder + "/files")) {
      const Item item{&trash, name};
      std::string text, error, original;
      platform::TrashInfo info;
      // Each step says why it failed in its own words, and the first that fails is told.
      const bool has_info = infos.count(name) > 0;
      const bool readable =
          has_info && platform::ReadTrashFile(trash.folder + "/info/" + name + kInfoSuffix, kLongestInfo, &text, &error);
      const bool valid = readable && platform::ParseTrashInfo(text, &info, &error);
      const bool parsed = valid && platform::TrashOriginalPath(info.path, trash.base, !trash.top.empty(), &original, &error);
      // Which of the named items this is: by its name in the trash, or by its first place.
      bool chosen = wanted.empty();
      for (size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i] == name || (parsed && Absolute(wanted[i]) == original)) chosen = found[i] = true;
      }
      if (!chosen) continue;
      if (!parsed) {
        std::cerr << "emberbox: " << name << " (in " << trash.folder << "): "
                  << (!has_info   ? "it has no .trashinfo"
                      : !readable ? "its .trashinfo cannot be read: " + error
                      : !valid    ? "its .trashinfo is broken: " + error
                                  : error)
                  << "; left in the trash\n";
        ++left;
        status = kExitFailure;
        continue;
      }
      if (Import(bin, item, original, info) == Outcome::kImported) {
        ++imported;
      } else {
        ++left;
        status = kExitFailure;
      }
    }
  }
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (!found[i]) {
      std::cerr << "emberbox: " << wanted[i] << ": not in the trash\n";
      status = kExitFailure;
    }
  }
  if (imported > 0) {
    LoadModuleForIcon();
    restore::UpdateIcon();
  }
  if (wanted.empty() && imported == 0 && left == 0) std::cerr << "The trash is empty.\n";
  if (left > 0) std::cerr << left << " item(s) left in the trash.\n";
  return status;
}

}  // namespace

void AddImportTrashCommand(CLI::App& app, int& status) {
  auto* cmd = app.add_subcommand("import-trash", "Move items of the desktop's trash into the bin");
  auto items = std::make_shared<std::vector<std::string>>();
  cmd->add_option("ITEM", *items, "Trashed items, by their name in the trash or their original path (default: all)");
  cmd->footer(
      "Example: emberbox import-trash ~/Documents/old-report.doc\n\n"
      "Reads the desktop's trash (~/.local/share/Trash, or $XDG_DATA_HOME/Trash, and the .Trash/UID and\n"
      ".Trash-UID folders at the top of mounted drives) and moves each item into the bin of the drive it\n"
      "was trashed from, recorded with its original path and date of deletion: it can then be restored\n"
      "to where it first was, or shredded. Items are renamed into the bin, never copied: an item on\n"
      "another file system than that bin, or whose original place is on no drive or on a drive without a\n"
      "bin, stays in the trash and is told on stderr, as is an item whose .trashinfo is missing, broken\n"
      "or no plain file (a FIFO, a link), and one in a drive's trash whose Path names a place outside\n"
      "that drive. A relative Path is relative to the drive's top folder, or for the home trash to\n"
      "$XDG_DATA_HOME. The trash's .trashinfo and directorysizes entries of each imported item are\n"
      "removed.\n"
      "The exit status is 1 when any item was left.");
  cmd->callback([&status, items] { status = ImportTrash(*items); });
}

}  // namespace emberbox::cli
