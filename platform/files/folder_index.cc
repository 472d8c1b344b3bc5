#include "platform/files/folder_index.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <sys/stat.h>

#include <climits>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "platform/files/name_table.h"
#include "platform/files/paths.h"

namespace emberbox::platform {

namespace {

constexpr size_t kMostFolders = 64;  // watched at once; the least recently used goes first
constexpr uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                              IN_ONLYDIR | IN_EXCL_UNLINK;

using Names = NameTable;

// Reads a folder's names; false (errno set) when it cannot be read.
bool ReadNames(const std::string& folder, Names* names) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  // A folder's size in bytes is about 20 bytes per entry on the common file systems: room is made once.
  struct stat st;
  if (fstat(dirfd(dir), &st) == 0) names->Reserve(names->size() + static_cast<size_t>(st.st_size) / 24);
  while (dirent* entry = readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    names->Add(name);
  }
  int error = errno;
  closedir(dir);
  errno = error;
  return true;
}

class FolderIndex {
 public:
  // Calls `use` with the names of `folder` as they are now, under the index's lock (so `use` must not
  // call back into it). False, with errno set, when the folder cannot be read.
  template <typename Use>
  bool With(const std::string& folder, Use use) {
    std::lock_guard lock(mutex_);
    Names* names = Watched(folder);
    if (names) {
      use(*names);
      return true;
    }
    // Not watched (no inotify, too many watches): read as it is now.
    Names uncached;
    if (!ReadNames(folder, &uncached)) return false;
    use(uncached);
    return true;
  }

 private:
  // The kept names of `folder`, watched from now on; null when it cannot be watched or read (errno set
  // when unreadable).
  Names* Watched(const std::string& folder) {
    if (!Ready()) return nullptr;
    Drain();
    auto it = folders_.find(folder);
    if (it == folders_.end()) {
      if (folders_.size() >= kMostFolders) Forget(LeastRecentlyUsed());
      int watch = inotify_add_watch(fd_, folder.c_str(), kChanges);
      if (watch < 0) return nullptr;
      Folder entry{watch, ++clock_, {}};
      // Changes between the watch and the read are read twice; applying them again changes nothing.
      if (!ReadNames(folder, &entry.names)) {
        int error = errno;
        inotify_rm_watch(fd_, watch);
        errno = error;
        return nullptr;
      }
      by_watch_[watch] = folder;
      it = folders_.emplace(folder, std::move(entry)).first;
    }
    it->second.used = ++clock_;
    return &it->second.names;
  }

  struct Folder {
    int watch;
    unsigned long used;
    Names names;
  };

  // An inotify queue of this process's own (a forked child starts afresh).
  bool Ready() {
    if (fd_ >= 0 && owner_ == getpid()) return true;
    if (fd_ >= 0) close(fd_);  // the parent's queue: this process must not read its events
    folders_.clear();
    by_watch_.clear();
    owner_ = getpid();
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return fd_ >= 0;
  }

  // Applies every change the kernel has queued.
  void Drain() {
    alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return;
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        p += sizeof(inotify_event) + event->len;
        if (event->mask & IN_Q_OVERFLOW) {
          ForgetAll();
          continue;
        }
        auto path = by_watch_.find(event->wd);
        if (path == by_watch_.end()) continue;
        auto folder = folders_.find(path->second);
        if (folder == folders_.end()) continue;
        if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
          Forget(path->second);
          continue;
        }
        if (!event->len) continue;
        Names& names = folder->second.names;
        std::string_view name(event->name);
        // Applying a change twice (seen by the read and then as an event) changes nothing.
        if (event->mask & (IN_CREATE | IN_MOVED_TO)) names.Add(name);
        if (event->mask & (IN_DELETE | IN_MOVED_FROM)) names.Remove(name);
      }
    }
  }

  std::string LeastRecentlyUsed() const {
    const std::pair<const std::string, Folder>* oldest = nullptr;
    for (const auto& entry : folders_) {
      if (!oldest || entry.second.used < oldest->second.used) oldest = &entry;
    }
    return oldest ? oldest->first : std::string();
  }

  void Forget(const std::string& folder) {
    auto it = folders_.find(folder);
    if (it == folders_.end()) return;
    inotify_rm_watch(fd_, it->second.watch);
    by_watch_.erase(it->second.watch);
    folders_.erase(it);
  }

  void ForgetAll() {
    while (!folders_.empty()) Forget(folders_.begin()->first);
  }

  std::mutex mutex_;
  int fd_ = -1;
  pid_t owner_ = 0;
  unsigned long clock_ = 0;
  std::unordered_map<std::string, Folder> folders_;
  std::unordered_map<int, std::string> by_watch_;
};

FolderIndex& Index() {
  static FolderIndex* index = new FolderIndex;  // never destroyed: lookups may run during exit
  return *index;
}

}  // namespace

std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
  std::string found;
  Index().With(folder, [&](const Names& names) { found = names.Smallest(name); });
  return found;
}

bool ListFolderNames(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  return Index().With(folder, [&](const Names& all) {
    names->reserve(all.size());
    all.ForEach([&](std::string_view name) { names->emplace_back(name); });
  });
}

bool VisitFolderNames(const std::string& folder, const std::function<void(std::string_view)>& visit) {
  return Index().With(folder, [&](const Names& all) { all.ForEach(visit); });
}

bool FindFolderNamesIgnoringCase(const std::string& folder, const std::vector<std::string_view>& names,
                                 std::vector<bool>* found) {
  found->assign(names.size(), false);
  return Index().With(folder, [&](const Names& all) {
    for (size_t i = 0; i < names.size(); ++i) (*found)[i] = all.Contains(names[i]);
  });
}

}  // namespace emberbox::platform
