/*
 * Maps drive-letter Windows paths to host paths through the current drive table and back,
 * comparing names with only ASCII case folded. SplitWindowsPath checks a Windows path and reduces
 * it to a letter and clean components. ResolveWindowsPath walks those components through host
 * folders, taking each name exactly or else ignoring case, and following links on the way only
 * while they stay inside the drive; a part that is not there is reported in missing rather than as
 * a failure. ResolveFolder, ResolveExistingPath, FinalWindowsPath and LeadsIntoBinFolder build on
 * that walk. While resolution_cache is active, resolved folders and canonical host folders are
 * kept for later calls.
 */
#include "platform/files/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/files/bin_place.h"
#include "platform/files/folder_index.h"
#include "platform/files/host_names.h"
#include "platform/files/resolution_scope.h"

namespace emberbox::platform {

namespace {

// Paths compare ignoring ASCII case: the bytes of other characters (UTF-8) stand as they are.
unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// Both separators count, so 'C:/a\b' splits like 'C:\a\b'.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A '/' is added only when folder lacks one: Join("/", "a") and Join("", "a") both give "/a".
std::string Join(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// The lstat of `name` in host folder `folder`, through `folder_fd` (a descriptor of it) when it is
// not AT_FDCWD.
bool LookAt(int folder_fd, const std::string& folder, const std::string& name, struct stat* st) {
  if (folder_fd == AT_FDCWD) return lstat(Join(folder, name).c_str(), st) == 0;
  // AT_SYMLINK_NOFOLLOW makes this branch report a link itself, as lstat does in the other.
  return fstatat(folder_fd, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Finds `name` in host folder `folder`: the exact name when it exists, else the first entry (in byte
// order) equal to it ignoring case. Empty when there is none.
std::string FindEntry(int folder_fd, const std::string& folder, const std::string& name, struct stat* st) {
  // An exact hit costs one lstat; only a miss goes to FindIgnoringCase.
  if (LookAt(folder_fd, folder, name, st)) return name;
  std::string found = FindIgnoringCase(folder, name);
  // st is valid only when a name is returned: a found name that lstat cannot reach is dropped.
  if (!found.empty() && !LookAt(folder_fd, folder, found, st)) found.clear();
  return found;
}

bool IsReservedDeviceName(std::string_view name) {
  // The base is the text before the first dot with trailing spaces cut, so 'nul.tar.gz' and 'con
  // .txt' are both reserved.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static constexpr std::string_view kReserved[] = {"CON", "PRN", "AUX", "NUL"};
  for (auto reserved : kReserved) {
    if (EqualsIgnoreCase(base, reserved)) return true;
  }
  if (base.size() == 4 && (EqualsIgnoreCase(base.substr(0, 3), "COM") ||
                           EqualsIgnoreCase(base.substr(0, 3), "LPT"))) {
    // Only a single digit from 1 to 9 makes a port name: 'COM1' is reserved, while 'COM0' and
    // 'COM10' are not.
    return base[3] >= '1' && base[3] <= '9';
  }
  return false;
}

bool HasForbiddenCharacter(std::string_view name, Wildcards wildcards) {
  for (unsigned char c : name) {
    // Control bytes below 0x20 are refused; bytes from 0x80 up, as in UTF-8 text, pass.
    if (c < 0x20) return true;
    switch (c) {
      case '<': case '>': case ':': case '"': case '|': case '\\': case '/':
        return true;
      case '*': case '?':
        if (wildcards == Wildcards::kRefused) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

char FoldCase(char c) { return static_cast<char>(Fold(static_cast<unsigned char>(c))); }

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string FoldCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldCase(c);
  return out;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperCase(c);
  return out;
}

size_t IgnoreCaseHash::operator()(std::string_view text) const {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the folded bytes
  // Folding before hashing gives every case form of a name one hash, which NameTable needs to find
  // case forms on one probe run.
  for (char c : text) hash = (hash ^ Fold(static_cast<unsigned char>(c))) * 1099511628211ull;
  return static_cast<size_t>(hash);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Only ASCII letters fold, so the UTF-8 bytes of 'É' and 'é' differ.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

int CompareIgnoreCase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Order follows the folded, lower-case bytes: '_' (0x5F) comes before 'A', which compares as
    // 'a' (0x61).
    int d = int{Fold(a[i])} - int{Fold(b[i])};
    if (d != 0) return d < 0 ? -1 : 1;
  }
  // With equal bytes up to the shorter length, the shorter sorts first: 'ab' before 'abc'.
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool IsBelow(std::string_view host, std::string_view root) {
  // The check is textual. A root of '/' holds every absolute path; otherwise host must equal root
  // or continue it with '/', so '/srv/c/x' is below '/srv/c' but '/srv/c2' is not.
  if (root == "/") return !host.empty() && host[0] == '/';
  return host == root || (host.starts_with(root) && host.size() > root.size() && host[root.size()] == '/');
}

bool FollowsInside(const std::string& host, const std::string& root) {
  char resolved[PATH_MAX];
  // realpath resolves every link and fails on a missing path, which counts as not inside.
  if (!realpath(host.c_str(), resolved)) return false;
  return IsBelow(resolved, root);
}

bool HasWindowsNameForm(std::string_view name) {
  return !name.empty() && !HasForbiddenCharacter(name, Wildcards::kRefused) && name.back() != '.' &&
         name.back() != ' ';
}

bool IsValidWindowsName(std::string_view name) {
  return name != "." && name != ".." && HasWindowsNameForm(name) && !IsReservedDeviceName(name);
}

DWORD SplitWindowsPath(std::string_view path, Wildcards wildcards, char* letter,
                       std::vector<std::string>* components) {
  // Cleared first; after an error the vector may still hold the parts read so far.
  components->clear();
  // The long form "\\?\C:\..." names the same path without the MAX_PATH limit.
  const bool long_form = path.starts_with("\\\\?\\");
  if (long_form) {
    path.remove_prefix(4);
    if (path.size() >= 4 && EqualsIgnoreCase(path.substr(0, 4), "UNC\\")) return ERROR_BAD_NETPATH;
  }
  // Both '\\server\share' and '\\?\UNC\...' are refused as network paths.
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return ERROR_BAD_NETPATH;
  // A letter and colon must start the path; 'C:a' reads as 'C:\a', since no separator is needed
  // after the colon.
  if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0]))) {
    return ERROR_INVALID_NAME;
  }
  *letter = UpperCase(path[0]);
  std::string_view rest = path.substr(2);
  size_t length = 3;  // "C:\"
  size_t pos = 0;
  while (pos < rest.size()) {
    size_t end = pos;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view part = rest.substr(pos, end - pos);
    pos = end + 1;
    // Empty parts from doubled separators and '.' are dropped; '..' drops the part before it, and
    // going above the drive's root is denied.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (components->empty()) return ERROR_ACCESS_DENIED;
      components->pop_back();
      continue;
    }
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.remove_suffix(1);
    // Trailing dots and spaces are cut as Windows does: 'a. .' becomes 'a', and a part of only
    // dots such as '...' becomes empty and is refused.
    if (part.empty()) return ERROR_INVALID_NAME;
    const bool last = end >= rest.size();
    // Wildcards pass only in the last part, and only when the caller allows them.
    if (HasForbiddenCharacter(part, last ? wildcards : Wildcards::kRefused)) return ERROR_INVALID_NAME;
    components->emplace_back(part);
  }
  // The length is counted on the cleaned parts: 'C:\ab\c' is 3 + 3 + 2 - 1 = 7. At MAX_PATH (260)
  // or more it fails unless the long form was used.
  for (const auto& part : *components) length += part.size() + 1;
  if (!components->empty()) --length;
  if (length >= MAX_PATH && !long_form) return ERROR_FILENAME_EXCED_RANGE;
  return ERROR_SUCCESS;
}

// Returns an error only for a bad path, an unknown drive or a refused place. A part that is not
// there goes in out->missing with ERROR_SUCCESS returned, and the walk still joins the host names
// so host and name are filled.
DWORD ResolveWindowsPath(std::string_view path, ResolvedPath* out) {
  char letter = 0;
  std::vector<std::string> components;
  if (DWORD error = SplitWindowsPath(path, Wildcards::kRefused, &letter, &components)) return error;
  auto table = CurrentDriveTable();
  const Drive* drive = table ? table->Find(letter) : nullptr;
  if (!drive) return ERROR_INVALID_DRIVE;

  *out = ResolvedPath{};
  out->letter = letter;
  out->root = drive->folder;
  out->is_root = components.empty();
  std::string folder = drive->folder;
  struct stat st {};
  // The folder that holds the last name, when a scope keeps it: only that name is looked at.
  const size_t count = components.size();
  std::string key;
  size_t start = 0;
  int folder_fd = AT_FDCWD;
  // The key covers all parts but the last, so paths that differ only in their last name share one
  // kept folder; on a hit in_bin comes from the kept entry.
  if (count > 0 && resolution_cache::Active()) {
    key = resolution_cache::FolderKey(letter, components.data(), count - 1);
    if (const auto* kept = resolution_cache::Find(key)) {
      folder = kept->host;
      folder_fd = kept->fd();
      out->parent_hold = kept->hold;
      out->in_bin = kept->in_bin;
      start = count - 1;
    }
  }
  auto root_missing = [&] { return stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode); };
  // A path of just the drive names the drive's folder, marked missing when that is not a folder.
  if (out->is_root) {
    if (root_missing()) out->missing = ERROR_PATH_NOT_FOUND;
    out->st = st;
    out->host = folder;
    return ERROR_SUCCESS;
  }
  for (size_t i = start; i < count; ++i) {
    const bool last = i + 1 == count;
    // Runs once, at the last name, only when no kept folder was found and nothing is missing yet;
    // its descriptor then serves the lookup of that name.
    if (last && folder_fd == AT_FDCWD && !key.empty() && out->missing == ERROR_SUCCESS) {
      // The walk found the folder of the last name: kept for the next paths in it.
      if (const auto* kept = resolution_cache::Keep(key, folder, out->in_bin)) {
        folder_fd = kept->fd();
        out->parent_hold = kept->hold;
      }
    }
    std::string name = HostNameOf(components[i]);
    bool bin_folder = false;
    // Only the first name can be the bin folder; it is looked up by its exact host name with no
    // case-insensitive fallback, and a non-empty refusal denies the whole path.
    if (i == 0 && MayNameBinFolder(components[0])) {
      // The user's own bin folder, wherever it lies on the host, and only while it may be used.
      const BinPlace place = resolution_cache::BinPlaceOf(drive->folder);
      if (EqualsIgnoreCase(components[0], kBinWindowsName) || place.name == name) {
        if (!place.refusal.empty()) return ERROR_ACCESS_DENIED;
        name = place.name;
        bin_folder = out->in_bin = true;
      }
    }
    if (out->missing == ERROR_SUCCESS) {
      std::string found;
      // Only the last name is looked up through the descriptor; folders before it go by path.
      const int at = last ? folder_fd : AT_FDCWD;
      if (!bin_folder) {
        found = FindEntry(at, folder, name, &st);
      } else if (LookAt(at, folder, name, &st)) {
        found = name;
      }
      // A missing last name is ERROR_FILE_NOT_FOUND, and any earlier part ERROR_PATH_NOT_FOUND; a
      // one-name path whose drive folder is itself gone also gets ERROR_PATH_NOT_FOUND.
      if (found.empty()) {
        // The drive's folder itself is looked at only when its first name is not found in it.
        out->missing = last && !(i == 0 && root_missing()) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
      } else {
        name = found;
        if (!last && S_ISLNK(st.st_mode)) {
          // A link on the way is followed only while it stays inside the drive.
          char resolved[PATH_MAX];
          std::string link = Join(folder, name);
          if (!realpath(link.c_str(), resolved)) {
            out->missing = ERROR_PATH_NOT_FOUND;
          } else if (!IsBelow(resolved, drive->folder)) {
            return ERROR_ACCESS_DENIED;
          } else if (stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) {
            out->missing = ERROR_PATH_NOT_FOUND;
          } else {
            // The walk goes on from the link's real target, skipping the join with the link's own
            // name below.
            folder = resolved;
            continue;
          }
        } else if (!last && !S_ISDIR(st.st_mode)) {
          // A file where a folder is needed makes the rest of the path missing.
          out->missing = ERROR_PATH_NOT_FOUND;
        }
      }
    }
    if (last) {
      out->parent = folder;
      out->name = name;
      // st is copied only when the last name was found.
      if (out->missing == ERROR_SUCCESS) out->st = st;
      out->parent_fd = folder_fd;
    }
    folder = Join(folder, name);
  }
  out->host = folder;
  return ERROR_SUCCESS;
}

bool ResolveExistingPath(std::string_view path, std::string* host, bool* is_root) {
  ResolvedPath resolved;
  // Any missing part, even a missing last name, is reported as ERROR_PATH_NOT_FOUND.
  if (DWORD error = ResolveWindowsPath(path, &resolved)) {
    SetLastError(error);
    return false;
  }
  if (resolved.missing) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  *host = std::move(resolved.host);
  if (is_root) *is_root = resolved.is_root;
  return true;
}

std::string ResolvedFolder::At(std::string_view name) const {
  // With a descriptor the bare name is returned for the *at calls against fd; with AT_FDCWD, the
  // full host path serves those same calls.
  return fd == AT_FDCWD ? Join(host, name) : std::string(name);
}

DWORD ResolveFolder(std::string_view path, ResolvedFolder* out) {
  *out = ResolvedFolder{};
  char letter = 0;
  std::vector<std::string> components;
  std::string key;
  // The path is split here only to build the cache key; a kept folder answers without touching the
  // file system, though its drive must still be in the table.
  if (resolution_cache::Active()) {
    if (DWORD error = SplitWindowsPath(path, Wildcards::kRefused, &letter, &components)) return error;
    key = resolution_cache::FolderKey(letter, components.data(), components.size());
    if (const auto* kept = resolution_cache::Find(key)) {
      auto table = CurrentDriveTable();
      const Drive* drive = table ? table->Find(letter) : nullptr;
      if (!drive) return ERROR_INVALID_DRIVE;
      *out = ResolvedFolder{kept->host, drive->folder, kept->fd(), kept->hold, kept->in_bin};
      return ERROR_SUCCESS;
    }
  }
  ResolvedPath resolved;
  if (DWORD error = ResolveWindowsPath(path, &resolved)) return error;
  if (resolved.missing) return ERROR_PATH_NOT_FOUND;
  std::string host = resolved.host;
  // A link named as the folder is replaced by its real target, which must lie under the drive's
  // folder.
  if (S_ISLNK(resolved.st.st_mode)) {
    // A link to a folder is the folder it leads to, while that stays on the drive.
    char target[PATH_MAX];
    if (!realpath(host.c_str(), target)) return ERROR_PATH_NOT_FOUND;
    if (!IsBelow(target, resolved.root)) return ERROR_ACCESS_DENIED;
    host = target;
  } else if (!resolved.is_root && !S_ISDIR(resolved.st.st_mode)) {
    return ERROR_PATH_NOT_FOUND;
  }
  *out = ResolvedFolder{host, resolved.root, AT_FDCWD, nullptr, resolved.in_bin};
  if (!key.empty()) {
    if (const auto* kept = resolution_cache::Keep(key, host, resolved.in_bin)) {
      out->fd = kept->fd();
      out->hold = kept->hold;
    }
  }
  // Unless it was kept (opened as a folder), a link's target is looked at: it must be a folder.
  if (out->fd == AT_FDCWD && S_ISLNK(resolved.st.st_mode)) {
    struct stat st {};
    if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  }
  return ERROR_SUCCESS;
}

bool LeadsIntoBinFolder(std::string_view path) {
  ResolvedFolder folder;
  if (ResolveFolder(path, &folder) != ERROR_SUCCESS) return false;
  // Textual check on the resolved folder: the bin place's folder itself or anything below it. Any
  // resolution error gives false.
  return IsBelow(folder.host, Join(folder.root, resolution_cache::BinPlaceOf(folder.root).name));
}

namespace {

// The canonical form of absolute host path `path`: its longest existing prefix through realpath (every
// link in it resolved), the rest cleaned lexically.
std::string Canonical(const std::string& path) {
  std::vector<std::string> tail;
  std::string prefix = path;
  char resolved[PATH_MAX];
  // Cuts names off the end until realpath succeeds, putting each cut name at the front of tail; if
  // nothing resolves, the path starts from '/'.
  while (!realpath(prefix.c_str(), resolved)) {
    size_t slash = prefix.find_last_of('/');
    if (slash == std::string::npos || prefix == "/") {
      resolved[0] = '/';
      resolved[1] = 0;
      break;
    }
    tail.insert(tail.begin(), prefix.substr(slash + 1));
    prefix = slash == 0 ? "/" : prefix.substr(0, slash);
  }
  std::string canonical = resolved;
  // The unresolved tail is applied lexically. With '/srv/c' existing and 'new' not,
  // '/srv/c/new/../x' resolves '/srv/c', adds 'new', drops it for '..' and gives '/srv/c/x'; '..'
  // at '/' stays '/'.
  for (const auto& part : tail) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      size_t slash = canonical.find_last_of('/');
      canonical = slash == 0 ? "/" : canonical.substr(0, slash);
      continue;
    }
    canonical = Join(canonical, part);
  }
  return canonical;
}

}  // namespace

bool HostToWindowsPath(const std::string& host, std::string* windows, std::string* error, LastLink last_link) {
  std::string absolute = host;
  if (absolute.empty() || absolute[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) {
      *error = "cannot read the current folder";
      return false;
    }
    absolute = Join(cwd, host);
  }
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  // Only the folders above the last name are resolved: a link named last stands for itself.
  const size_t slash = absolute.find_last_of('/');
  const std::string last = absolute.substr(slash + 1);
  std::string canonical;
  // An empty last name (host '/'), '.', '..' or a followed link resolves the whole path.
  if (last.empty() || last == "." || last == ".." || last_link == LastLink::kFollowed) {
    canonical = Canonical(absolute);
  } else {
    // The folder is the same for every name in it: within a scope it is resolved once.
    const std::string folder = slash == 0 ? "/" : absolute.substr(0, slash);
    // The canonical folder is kept in the scope, so many names in one folder cost one Canonical
    // walk.
    if (const std::string* kept = resolution_cache::FindCanonical(folder)) {
      canonical = Join(*kept, last);
    } else {
      const std::string found = Canonical(folder);
      resolution_cache::KeepCanonical(folder, found);
      canonical = Join(found, last);
    }
  }

  std::string why;
  auto table = CurrentDriveTable(&why);
  if (!table) {
    *error = "the drive table is bad: " + why;
    return false;
  }
  const Drive* best = nullptr;
  // When drive folders nest, the longest one holding the path wins: with drives at '/' and
  // '/home/u', '/home/u/a' maps through '/home/u'.
  for (const Drive& drive : table->drives) {
    if (IsBelow(canonical, drive.folder) && (!best || drive.folder.size() > best->folder.size())) {
      best = &drive;
    }
  }
  if (!best) {
    *error = canonical + " lies outside every drive";
    return false;
  }
  std::string out{best->letter, ':', '\\'};
  std::string_view rest(canonical);
  // The drive's folder and its slash are cut; min keeps the cut in range when the path is the
  // drive's folder itself, which leaves just 'C:\'.
  rest.remove_prefix(best->folder == "/" ? 1 : std::min(rest.size(), best->folder.size() + 1));
  bool first = true;
  while (!rest.empty()) {
    size_t end = rest.find('/');
    if (!first) out += '\\';
    // Only the first name below the drive goes through RootWindowsName with the drive's folder;
    // later names go through WindowsNameOf.
    out += first ? RootWindowsName(best->folder, rest.substr(0, end)) : WindowsNameOf(rest.substr(0, end));
    first = false;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  // The limit is counted on the finished Windows path, so at most MAX_PATH - 1 characters pass.
  if (out.size() >= MAX_PATH) {
    *error = HostFormOfPath(out) + " is longer than " + std::to_string(MAX_PATH - 1) + " characters";
    return false;
  }
  *windows = out;
  return true;
}

DWORD FinalWindowsPath(std::string_view path, std::string* final_path) {
  ResolvedPath resolved;
  if (DWORD error = ResolveWindowsPath(path, &resolved)) return error;
  if (resolved.is_root) return ERROR_INVALID_NAME;
  // Links are followed only while they stay on the drive: the folder lies below the drive's folder.
  if (!IsBelow(resolved.parent, resolved.root)) return ERROR_ACCESS_DENIED;
  std::string out{resolved.letter, ':'};
  std::string_view below(resolved.parent);
  // resolved.missing is not looked at: the path is built from whatever folder and name the walk
  // settled on.
  below.remove_prefix(std::min(below.size(), resolved.root.size()));
  bool first = true;
  auto add = [&](std::string_view name) {
    out += '\\';
    out += first ? RootWindowsName(resolved.root, name) : WindowsNameOf(name);
    first = false;
  };
  // Runs of '/' are skipped and each name between them is added after a backslash: root '/srv/c',
  // parent '/srv/c/Docs' and name 'a.txt' on drive C give 'C:\Docs\a.txt'.
  while (!below.empty()) {
    if (below.front() == '/') {
      below.remove_prefix(1);
      continue;
    }
    const size_t slash = below.find('/');
    add(below.substr(0, slash));
    below.remove_prefix(slash == std::string_view::npos ? below.size() : slash);
  }
  // When parent is the drive's folder, the final name is the first one added and so goes through
  // RootWindowsName.
  add(resolved.name);
  *final_path = std::move(out);
  return ERROR_SUCCESS;
}

}  // namespace emberbox::platform
