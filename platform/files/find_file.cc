#include "platform/files/find_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/files/bin_place.h"
#include "platform/files/file_time.h"
#include "platform/files/folder_index.h"
#include "platform/base/handles.h"
#include "platform/files/host_file.h"
#include "platform/files/host_names.h"
#include "platform/base/last_error.h"
#include "platform/files/paths.h"

using namespace emberbox::platform;

namespace {

// One entry to hand out: its host name and its Windows name.
struct Found {
  std::string host;
  std::string windows;
};

class FindState : public HandleObject {
 public:
  bool ClosedByCloseHandle() const override { return false; }
  std::string folder;        // host folder
  std::vector<Found> names;  // matching names, in order
  size_t next = 0;
};

// True when a Windows name fits a find's cFileName.
bool Fits(std::string_view windows_name) { return windows_name.size() < MAX_PATH; }

// False, with the last error set from errno, for a folder that could not be opened or read.
bool FolderReadFailed() {
  SetLastError(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
  return false;
}

// The Windows name of entry `name` of host folder `host`; `is_root` when that is a drive's root, where
// the bin folder has its own name (bin_place.h).
std::string EntryWindowsName(const std::string& host, bool is_root, std::string_view name) {
  return is_root ? RootWindowsName(host, name) : WindowsNameOf(name);
}

// The entries of a host folder whose Windows names fit and match `pattern`, without "." and "..".
// False, with the last error set, when the folder cannot be read.
bool ReadHostFolderNames(const std::string& host, bool is_root, const char* pattern, std::vector<Found>* names) {
  DIR* dir = opendir(host.c_str());
  if (!dir) return FolderReadFailed();
  while (dirent* entry = readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    std::string windows = EntryWindowsName(host, is_root, name);
    if (Fits(windows) && MatchesWildcard(pattern, windows.c_str())) {
      names->push_back({std::string(name), std::move(windows)});
    }
  }
  closedir(dir);
  return true;
}

bool MatchFrom(const char* p, const char* n) {
  for (; *p; ++p) {
    if (*p == '*') {
      while (p[1] == '*') ++p;
      if (!p[1]) return true;
      for (const char* s = n; *s; ++s) {
        if (MatchFrom(p + 1, s)) return true;
      }
      return MatchFrom(p + 1, n + std::strlen(n));
    }
    if (!*n) return false;
    if (*p != '?' && FoldCase(*p) != FoldCase(*n)) return false;
    ++n;
  }
  return *n == 0;
}

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Fills `data` for entry `found` of `folder`. False when the entry has vanished meanwhile.
bool Fill(const std::string& folder, const Found& found, WIN32_FIND_DATAA* data) {
  const std::string& name = found.host;
  std::string host = name == "." ? folder
                     : name == ".." ? folder + "/.."
                                    : (folder == "/" ? "/" + name : folder + "/" + name);
  HostFileInfo info;
  if (!ReadHostFileInfo(host, &info)) return false;
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = info.attributes;
  data->ftCreationTime = info.creation;
  data->ftLastAccessTime = info.last_access;
  data->ftLastWriteTime = info.last_write;
  data->nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(info.size);
  std::memcpy(data->cFileName, found.windows.data(), found.windows.size());
  return true;
}

// Hands out the next entry that still exists.
bool Advance(FindState* state, WIN32_FIND_DATAA* data) {
  while (state->next < state->names.size()) {
    const Found& found = state->names[state->next++];
    if (Fits(found.windows) && Fill(state->folder, found, data)) return true;
  }
  return false;
}

}  // namespace

namespace emberbox::platform {
bool MatchesWildcard(const char* pattern, const char* name) {
  if (std::strcmp(pattern, "*.*") == 0) return true;
  if (MatchFrom(pattern, name)) return true;
  // "name.*" also matches "name", as the DOS star does.
  size_t length = std::strlen(pattern);
  if (length >= 2 && pattern[length - 2] == '.' && pattern[length - 1] == '*') {
    std::string shorter(pattern, length - 2);
    return std::strchr(name, '.') == nullptr && MatchFrom(shorter.c_str(), name);
  }
  return false;
}
}  // namespace emberbox::platform

HANDLE FindFirstFileA(LPCSTR path, WIN32_FIND_DATAA* data) {
  if (!path || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string_view whole(path);
  // "C:\folder\" names no entry: Win32 finds nothing for a trailing separator.
  if (whole.empty() || whole.back() == '\\' || whole.back() == '/') {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  size_t cut = whole.find_last_of("\\/");
  std::string pattern(cut == std::string_view::npos ? std::string_view() : whole.substr(cut + 1));
  auto state = std::make_unique<FindState>();

  if (!HasWildcards(pattern)) {
    ResolvedPath resolved;
    if (DWORD error = ResolveWindowsPath(whole, &resolved)) {
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
    if (resolved.is_root || resolved.missing) {
      SetLastError(resolved.is_root ? ERROR_FILE_NOT_FOUND : resolved.missing);
      return INVALID_HANDLE_VALUE;
    }
    state->folder = resolved.parent;
    state->names.push_back({resolved.name, EntryWindowsName(resolved.root, resolved.parent == resolved.root, resolved.name)});
  } else {
    char letter = 0;
    std::vector<std::string> parts;
    if (DWORD error = SplitWindowsPath(whole, Wildcards::kInLastComponent, &letter, &parts);
        error || parts.empty()) {
      SetLastError(error ? error : ERROR_INVALID_NAME);
      return INVALID_HANDLE_VALUE;
    }
    std::string folder_path = std::string(whole.substr(0, cut + 1));
    ResolvedPath folder;
    if (DWORD error = ResolveWindowsPath(folder_path, &folder)) {
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
    if (folder.missing) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    const std::string& wanted = parts.back();
    std::vector<Found> names;
    if (!ReadHostFolderNames(folder.host, folder.is_root, wanted.c_str(), &names)) return INVALID_HANDLE_VALUE;
    std::sort(names.begin(), names.end(), [](const Found& a, const Found& b) {
      int order = CompareIgnoreCase(a.windows, b.windows);
      return order != 0 ? order < 0 : a.windows < b.windows;
    });
    if (!folder.is_root) {
      if (MatchesWildcard(wanted.c_str(), "..")) names.insert(names.begin(), {"..", ".."});
      if (MatchesWildcard(wanted.c_str(), ".")) names.insert(names.begin(), {".", "."});
    }
    state->folder = folder.host;
    state->names = std::move(names);
  }
  if (!Advance(state.get(), data)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return RegisterHandle(std::move(state));
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data) {
  FindState* state = LookupHandle<FindState>(find);
  if (!state || !data) {
    SetLastError(state ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!Advance(state, data)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  if (!CloseHandleOf<FindState>(find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

namespace {

// Fills `entry` from one stat of `name` in the open folder `dir`; false when it vanished.
bool StatEntry(int dir, const char* name, FolderEntry* entry) {
  struct stat st;
  if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  struct stat target;
  entry->is_folder = S_ISDIR(st.st_mode) ||
                     (S_ISLNK(st.st_mode) && fstatat(dir, name, &target, 0) == 0 && S_ISDIR(target.st_mode));
  entry->size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  entry->last_write = FileTimeFromTimespec(st.st_mtim);
  return true;
}

// Below this many entries a folder's stats are not worth a second thread.
constexpr size_t kEntriesForTwoThreads = 4096;

}  // namespace

bool emberbox::platform::ReadFolderEntries(std::string_view folder, std::vector<FolderEntry>* entries) {
  entries->clear();
  std::string host;
  bool is_root = false;
  if (!ResolveExistingPath(folder, &host, &is_root)) return false;
  DIR* dir = opendir(host.c_str());
  if (!dir) return FolderReadFailed();
  // The names first, in the folder's order; then each entry is looked at relative to the open folder
  // (no walk of the whole path per entry).
  std::vector<std::string> hosts;
  while (dirent* entry = readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    std::string windows = EntryWindowsName(host, is_root, name);
    if (!Fits(windows)) continue;
    hosts.emplace_back(name);
    entries->emplace_back().name = std::move(windows);
  }
  // The stats of a large folder are shared with a second thread where the machine has a second core:
  // they are most of a large listing's time, and each is an independent call on the open folder.
  std::vector<char> present(hosts.size());
  const int fd = dirfd(dir);
  auto stat_range = [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) present[i] = StatEntry(fd, hosts[i].c_str(), &(*entries)[i]);
  };
  std::optional<std::thread> helper;
  size_t half = hosts.size();
  if (hosts.size() >= kEntriesForTwoThreads && std::thread::hardware_concurrency() > 1) {
    half = hosts.size() / 2;
    try {
      helper.emplace(stat_range, half, hosts.size());
    } catch (const std::system_error&) {  // no thread to be had: this one does it all
      half = hosts.size();
    }
  }
  stat_range(0, half);
  if (helper) helper->join();
  closedir(dir);
  // Entries that vanished during the read are left out.
  size_t kept = 0;
  for (size_t i = 0; i < entries->size(); ++i) {
    if (!present[i]) continue;
    if (kept != i) (*entries)[kept] = std::move((*entries)[i]);
    ++kept;
  }
  entries->resize(kept);
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool emberbox::platform::ReadFolderNames(std::string_view folder, std::vector<std::string>* names) {
  names->clear();
  std::string host;
  bool is_root = false;
  if (!ResolveExistingPath(folder, &host, &is_root)) return false;
  if (!ListFolderNames(host, names)) return FolderReadFailed();
  for (std::string& name : *names) {
    if (is_root) {
      name = RootWindowsName(host, name);
    } else if (!IsOwnWindowsName(name)) {
      name = WindowsNameOf(name);
    }
  }
  std::erase_if(*names, [](const std::string& name) { return !Fits(name); });
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool emberbox::platform::VisitFolderNames(std::string_view folder,
                                          const std::function<void(std::string_view)>& visit) {
  std::string host;
  bool is_root = false;
  if (!ResolveExistingPath(folder, &host, &is_root)) return false;
  // At a drive's root the bin's names are mapped after the folder index is let go (it may be read).
  std::vector<std::string> bin_names;
  if (!VisitFolderNames(host, [&](std::string_view name) {
        if (is_root && MayNameBinFolder(name)) {
          bin_names.emplace_back(name);
          return;
        }
        if (IsOwnWindowsName(name)) {
          if (Fits(name)) visit(name);
          return;
        }
        const std::string windows = WindowsNameOf(name);
        if (Fits(windows)) visit(windows);
      })) {
    return FolderReadFailed();
  }
  for (const std::string& name : bin_names) {
    const std::string windows = RootWindowsName(host, name);
    if (Fits(windows)) visit(windows);
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool emberbox::platform::FindFolderNames(std::string_view folder, const std::vector<std::string_view>& names,
                                         std::vector<bool>* found) {
  found->assign(names.size(), false);
  std::string host;
  if (!ResolveExistingPath(folder, &host)) return false;
  // The Windows names are looked up by their host names; only those that need it are decoded.
  std::vector<std::string> decoded;
  decoded.reserve(names.size());  // the views below point into it
  std::vector<std::string_view> host_names(names);
  for (std::string_view& name : host_names) {
    if (name.find('\xEF') != std::string_view::npos) name = decoded.emplace_back(HostNameOf(name));
  }
  if (!FindFolderNamesIgnoringCase(host, host_names, found)) return FolderReadFailed();
  // Only what has the form of a Windows name, and fits a find, is seen, as by the find.
  for (size_t i = 0; i < names.size(); ++i) {
    if ((*found)[i] && (!Fits(names[i]) || !HasWindowsNameForm(names[i]))) (*found)[i] = false;
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}
