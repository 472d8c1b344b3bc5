#include "platform/windows/other_windows.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/windows/own_windows.h"
#include "platform/windows/windows.h"

namespace emberbox::platform::windows {

namespace {

// What a window file may hold at most; anything larger is not a window file.
constexpr off_t kMaxWindowFileSize = 1 << 20;

// Reads a window file of another process. False when it is missing or not a window file.
bool ReadWindowFile(int folder_fd, const char* name, WindowEntry* entry) {
  int fd = openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  std::string content;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxWindowFileSize) {
    content.resize(static_cast<std::size_t>(st.st_size));
    ssize_t n = read(fd, content.data(), content.size());
    content.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  close(fd);
  std::size_t separator = content.find('\0');
  if (separator == std::string::npos || separator == 0) return false;
  entry->class_name = content.substr(0, separator);
  entry->title = content.substr(separator + 1);
  return true;
}

}  // namespace

std::vector<WindowEntry> LiveWindows(const std::string& folder) {
  std::vector<WindowEntry> live = OwnWindows(folder);
  const pid_t own_pid = OwnProcessId();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return live;
  std::map<pid_t, Liveness> processes;
  std::set<pid_t> socket_owners;
  std::vector<std::string> stale;
  while (dirent* item = readdir(dir)) {
    std::uint64_t id = ParseWindowFileName(item->d_name);
    pid_t pid = id ? WindowProcess(id) : ParseSocketName(item->d_name);
    if (!id) {
      if (pid > 0 && pid != own_pid) socket_owners.insert(pid);
      continue;
    }
    if (pid == own_pid) {
      // This process's windows come from its own table; a file that is not there is left over from a
      // window being destroyed right now.
      continue;
    }
    auto known = processes.find(pid);
    if (known == processes.end()) known = processes.emplace(pid, Probe(folder, pid)).first;
    if (known->second == Liveness::kDead) {
      stale.emplace_back(item->d_name);
      continue;
    }
    WindowEntry entry;
    entry.id = id;
    if (ReadWindowFile(dirfd(dir), item->d_name, &entry)) live.push_back(std::move(entry));
  }
  // Sockets of processes that died after destroying their windows.
  for (pid_t pid : socket_owners) {
    if (!processes.contains(pid)) processes.emplace(pid, Probe(folder, pid));
  }
  for (const std::string& name : stale) unlinkat(dirfd(dir), name.c_str(), 0);
  for (const auto& [pid, liveness] : processes) {
    if (liveness == Liveness::kDead) unlinkat(dirfd(dir), SocketName(pid).c_str(), 0);
  }
  closedir(dir);
  std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  return live;
}

bool LookUpWindow(HWND window, WindowEntry* entry) {
  std::uint64_t id = WindowId(window);
  pid_t pid = WindowProcess(id);
  if (pid <= 0) return false;
  entry->id = id;
  if (pid == OwnProcessId()) return LookUpOwnWindow(id, entry);
  std::string folder = WindowRegistryFolder();
  int folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) return false;
  bool found = ReadWindowFile(folder_fd, WindowFileName(id).c_str(), entry) && Probe(folder, pid) == Liveness::kAlive;
  close(folder_fd);
  return found;
}

}  // namespace emberbox::platform::windows
