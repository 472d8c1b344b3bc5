/*
 * Builds the drive table (letter, host folder, type) from the first source that applies: the
 * EMBERBOX_DRIVES variable with ';'-separated entries, the machine's "drives" file with one entry
 * per line, or the automatic table. CurrentDriveTable keeps the last table in a process-wide cache
 * keyed by SourceKey. The source is read again only when that key changes, that is when the
 * variable's text, the file's inode, size or mtime, or the homes and mount stamp change.
 * GetLogicalDrives and GetDriveTypeA answer from that table.
 */
#include "platform/files/drives.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/base/error_report.h"
#include "platform/base/last_error.h"
#include "platform/base/machine.h"
#include "platform/files/drive_letters.h"
#include "platform/files/mount_table.h"

namespace emberbox::platform {

namespace {

constexpr struct {
  const char* name;
  UINT type;
} kTypeNames[] = {
    {"fixed", DRIVE_FIXED},   {"removable", DRIVE_REMOVABLE}, {"cdrom", DRIVE_CDROM},
    {"remote", DRIVE_REMOTE}, {"ramdisk", DRIVE_RAMDISK},
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Makes an absolute folder canonical: symlinks resolved when it exists, else lexically cleaned.
std::string CanonicalFolder(const std::string& folder) {
  char resolved[PATH_MAX];
  // realpath works only for a folder that exists; for any other folder the path is cleaned
  // lexically.
  if (realpath(folder.c_str(), resolved)) return resolved;
  std::string out;
  size_t pos = 0;
  while (pos < folder.size()) {
    size_t next = folder.find('/', pos);
    if (next == std::string::npos) next = folder.size();
    std::string_view part(folder.data() + pos, next - pos);
    // ".." drops the last part and cannot climb above the root: "/a/../../b" becomes "", then "",
    // then "/b".
    if (part == "..") {
      size_t slash = out.rfind('/');
      out.resize(slash == std::string::npos ? 0 : slash);
    } else if (!part.empty() && part != ".") {
      out += '/';
      out += part;
    }
    pos = next + 1;
  }
  // A path that cleans to nothing, such as "/.." or "/", comes back as "/".
  return out.empty() ? "/" : out;
}

bool ParseEntry(std::string_view entry, Drive* drive, std::string* problem) {
  // Letter first, type last, the folder in between (it may hold blanks).
  size_t first_blank = entry.find_first_of(" \t");
  size_t last_blank = entry.find_last_of(" \t");
  if (first_blank == std::string_view::npos) {
    *problem = "expected 'LETTER FOLDER TYPE'";
    return false;
  }
  std::string_view letter = entry.substr(0, first_blank);
  // The colon is optional, so both "D" and "D:" are accepted.
  if (!letter.empty() && letter.back() == ':') letter.remove_suffix(1);
  if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0]))) {
    *problem = "'" + std::string(entry.substr(0, first_blank)) + "' is not a drive letter (A to Z)";
    return false;
  }
  std::string_view type_name = entry.substr(last_blank + 1);
  std::string_view folder = Trim(entry.substr(first_blank, last_blank - first_blank));
  // With a single blank, as in "D fixed", the first and last blanks coincide, so the folder comes
  // out empty.
  if (folder.empty()) {
    *problem = "expected 'LETTER FOLDER TYPE'";
    return false;
  }
  std::optional<UINT> type = DriveTypeFromName(type_name);
  if (!type) {
    *problem = "unknown drive type '" + std::string(type_name) +
               "' (expected fixed, removable, cdrom, remote or ramdisk)";
    return false;
  }
  // A host path ends at a NUL: the folder would be another one than the text names.
  if (folder.find('\0') != std::string_view::npos) {
    *problem = "the folder holds a NUL byte";
    return false;
  }
  std::string host(folder);
  // Only "~" and "~/..." expand to the user's home; "~name" stays as written and then fails the
  // absolute-path check.
  if (host == "~" || host.starts_with("~/")) host = UserHome() + host.substr(1);
  if (host.empty() || host[0] != '/') {
    *problem = "the folder '" + std::string(folder) + "' is not an absolute path";
    return false;
  }
  // Stored in upper case, so a lower-case letter in the text is accepted.
  drive->letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
  drive->folder = CanonicalFolder(host);
  drive->type = *type;
  return true;
}

struct Cache {
  std::mutex mutex;
  std::string key;  // the source and what identifies its content
  // Null after a failed load. The key is still stored, so the error is reported once per source.
  std::shared_ptr<const DriveTable> table;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// What identifies the table's source as it is now: when this changes, the table is read again.
std::string SourceKey() {
  // The whole text of the variable is the key, so any change to it reloads the table.
  if (const char* env = std::getenv("EMBERBOX_DRIVES")) return std::string("env:") + env;
  std::string file = MachinePath("drives");
  struct stat st {};
  // With no file, the key combines both homes and the mount-table stamp, so a mount or unmount
  // produces a new automatic table.
  if (stat(file.c_str(), &st) != 0) return "automatic:" + UserHome() + ":" + MachineHome() + ":" + MountTableStamp();
  std::ostringstream key;
  // Inode, size and mtime together, so a file that is replaced or rewritten gives a new key.
  key << "file:" << file << ':' << st.st_ino << ':' << st.st_size << ':' << st.st_mtim.tv_sec << '.'
      << st.st_mtim.tv_nsec;
  return key.str();
}

}  // namespace

const Drive* DriveTable::Find(char letter) const {
  // Letters are stored in upper case, so 'd' finds D:.
  char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const Drive& drive : drives) {
    if (drive.letter == upper) return &drive;
  }
  return nullptr;
}

const char* DriveTypeName(UINT type) {
  for (const auto& entry : kTypeNames) {
    if (entry.type == type) return entry.name;
  }
  return "unknown";
}

std::optional<UINT> DriveTypeFromName(std::string_view name) {
  for (const auto& entry : kTypeNames) {
    if (name == entry.name) return entry.type;
  }
  return std::nullopt;
}

bool ParseDriveTable(std::string_view text, char separator, std::string_view origin,
                     std::vector<Drive>* drives, std::string* error) {
  drives->clear();
  int number = 0;
  size_t pos = 0;
  // The `<=` lets the text after the last separator be parsed as an entry. A trailing separator or
  // an empty text only adds an empty entry, which is skipped.
  while (pos <= text.size()) {
    size_t end = text.find(separator, pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view entry = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    ++number;
    if (entry.empty() || entry[0] == '#') continue;
    Drive drive;
    std::string problem;
    if (!ParseEntry(entry, &drive, &problem)) {
      *error = std::string(origin) + (separator == '\n' ? " line " : " entry ") +
               std::to_string(number) + ": " + problem;
      return false;
    }
    // Duplicates are found after upper-casing, so "d" and "D:" in the same table collide.
    auto same = std::find_if(drives->begin(), drives->end(),
                             [&](const Drive& d) { return d.letter == drive.letter; });
    if (same != drives->end()) {
      *error = std::string(origin) + (separator == '\n' ? " line " : " entry ") +
               std::to_string(number) + ": drive " + drive.letter + ": is configured twice";
      return false;
    }
    drives->push_back(drive);
  }
  std::sort(drives->begin(), drives->end(),
            [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
  return true;
}

bool LoadDriveTable(DriveTable* table, std::string* error) {
  if (const char* env = std::getenv("EMBERBOX_DRIVES")) {
    table->source = "EMBERBOX_DRIVES";
    return ParseDriveTable(env, ';', "EMBERBOX_DRIVES", &table->drives, error);
  }
  std::string file = MachinePath("drives");
  std::ifstream in(file, std::ios::binary);
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    // bad() after the read means a read error, not merely the end of the file.
    if (in.bad()) {
      *error = file + ": cannot be read";
      return false;
    }
    table->source = file;
    return ParseDriveTable(text.str(), '\n', file, &table->drives, error);
  }
  struct stat st {};
  // A file that exists but cannot be opened is an error; the automatic table is not used in its
  // place.
  if (stat(file.c_str(), &st) == 0) {
    *error = file + ": cannot be read";
    return false;
  }
  table->source = "automatic";
  // The home is made canonical so that C: is in the same form as folders from the other sources.
  table->drives = AutomaticDrives(CanonicalFolder(UserHome()));
  return true;
}

std::shared_ptr<const DriveTable> CurrentDriveTable(std::string* error) {
  Cache& cache = TheCache();
  std::string key = SourceKey();
  {
    std::lock_guard lock(cache.mutex);
    // SourceKey has already stat-ed the source outside the lock, so every call pays for that stat
    // even on a cache hit.
    if (cache.table && cache.key == key) return cache.table;
  }
  // Loaded without the lock: giving letters uses the registry, whose first use may ask for the table.
  const bool provisional = GivingDriveLetters();
  auto table = std::make_shared<DriveTable>();
  std::string problem;
  const bool loaded = LoadDriveTable(table.get(), &problem);
  // A table made while letters are being given holds C: alone. It is neither cached nor reported,
  // so a later call builds the full table.
  if (provisional) return loaded ? table : nullptr;
  std::lock_guard lock(cache.mutex);
  if (!loaded) {
    // Say it once per distinct source, not on every call.
    if (cache.key != key) ReportError("Emberbox", "The drive table is bad: " + problem);
    cache.key = key;
    cache.table.reset();
    if (error) *error = problem;
    return nullptr;
  }
  cache.key = key;
  cache.table = table;
  return table;
}

}  // namespace emberbox::platform

using emberbox::platform::CurrentDriveTable;

DWORD GetLogicalDrives() {
  auto table = CurrentDriveTable();
  if (!table) {
    SetLastError(ERROR_BAD_CONFIGURATION);
    return 0;
  }
  DWORD mask = 0;
  // Bit 0 is A:, so D: sets 1 << 3, which is 8.
  for (const auto& drive : table->drives) mask |= DWORD{1} << (drive.letter - 'A');
  SetLastError(ERROR_SUCCESS);
  return mask;
}

UINT GetDriveTypeA(LPCSTR root) {
  // Only "X:", "X:\" and "X:/" name a root; anything longer returns DRIVE_NO_ROOT_DIR.
  if (!root || !std::isalpha(static_cast<unsigned char>(root[0])) || root[1] != ':') {
    return DRIVE_NO_ROOT_DIR;
  }
  std::string_view rest(root + 2);
  if (!(rest.empty() || rest == "\\" || rest == "/")) return DRIVE_NO_ROOT_DIR;
  auto table = CurrentDriveTable();
  const emberbox::platform::Drive* drive = table ? table->Find(root[0]) : nullptr;
  if (!drive) return DRIVE_NO_ROOT_DIR;
  struct stat st {};
  // A configured drive counts only while its host folder exists as a folder.
  if (stat(drive->folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DRIVE_NO_ROOT_DIR;
  return drive->type;
}
