#include "desktop/trash_import.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "desktop/trash_info.h"
#include "desktop/user_places.h"
#include "intake/import_to_bin.h"
#include "platform/files/file_time.h"
#include "platform/files/paths.h"

namespace emberbox::desktop {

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
void ForgetDirectorySize(const Item& item, const TrashListener& tell) {
  const std::string path = item.trash->folder + "/directorysizes";
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return;  // none: nothing to keep consistent
  std::string text, error;
  if (!ReadTrashFile(path, kLongestDirectorySizes, &text, &error)) {
    tell(TrashEvent::kPartly, path + " cannot be read (" + error + "); its line for " + item.name + " stays");
    return;
  }
  bool removed = false;
  const std::string kept = RemoveDirectorySize(text, item.name, &removed);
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

bool Import(intake::BinImport& bin, const Item& item, const std::string& original, const TrashInfo& info,
            const TrashListener& tell) {
  const std::string where = item.name + " (in " + item.trash->folder + ")";
  std::string windows_original, windows_item, error;
  if (!platform::HostToWindowsPath(original, &windows_original, &error)) {
    tell(TrashEvent::kLeft, where + ": its original place " + original + " is on no drive: " + error + "; left in the trash");
    return false;
  }
  const std::string host = item.trash->folder + "/files/" + item.name;
  if (!platform::HostToWindowsPath(host, &windows_item, &error)) {
    tell(TrashEvent::kLeft, where + ": the trash is on no drive: " + error + "; left in the trash");
    return false;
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
    tell(TrashEvent::kLeft, where + ": " + error + "; left in the trash");
    return false;
  }
  const std::string info_path = item.trash->folder + "/info/" + item.name + kInfoSuffix;
  if (unlink(info_path.c_str()) != 0) {
    tell(TrashEvent::kPartly, where + ": moved into the bin, but its .trashinfo could not be removed");
  }
  ForgetDirectorySize(item, tell);
  tell(TrashEvent::kImported, original);
  return true;
}

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  std::string out = getcwd(cwd, sizeof cwd) ? cwd : "";
  out += "/" + path;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace

TrashImportCounts ImportTrash(const std::vector<std::string>& wanted, const TrashListener& tell) {
  const std::vector<Trash> trashes = FindTrashes();
  intake::BinImport bin;
  std::vector<bool> found(wanted.size(), false);
  TrashImportCounts counts;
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
      TrashInfo info;
      // Each step says why it failed in its own words, and the first that fails is told.
      const bool has_info = infos.count(name) > 0;
      const bool readable =
          has_info && ReadTrashFile(trash.folder + "/info/" + name + kInfoSuffix, kLongestInfo, &text, &error);
      const bool valid = readable && ParseTrashInfo(text, &info, &error);
      const bool parsed = valid && TrashOriginalPath(info.path, trash.base, !trash.top.empty(), &original, &error);
      // Which of the named items this is: by its name in the trash, or by its first place.
      bool chosen = wanted.empty();
      for (size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i] == name || (parsed && Absolute(wanted[i]) == original)) chosen = found[i] = true;
      }
      if (!chosen) continue;
      if (!parsed) {
        tell(TrashEvent::kLeft, name + " (in " + trash.folder + "): " +
                                    (!has_info   ? "it has no .trashinfo"
                                     : !readable ? "its .trashinfo cannot be read: " + error
                                     : !valid    ? "its .trashinfo is broken: " + error
                                                 : error) +
                                    "; left in the trash");
        ++counts.left;
        continue;
      }
      if (Import(bin, item, original, info, tell)) {
        ++counts.imported;
      } else {
        ++counts.left;
      }
    }
  }
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (!found[i]) {
      tell(TrashEvent::kNotInTrash, wanted[i] + ": not in the trash");
      ++counts.not_found;
    }
  }
  return counts;
}

}  // namespace emberbox::desktop
