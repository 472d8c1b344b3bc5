/*
 * Answers case-insensitive name lookups in host folders from an in-memory index instead of reading
 * the folder on each lookup. FindIgnoringCase hands every lookup to one process-wide FolderIndex,
 * which under one mutex first applies the events inotify has queued, then reads a folder not yet
 * known once while adding a watch for it, and keeps at most kMostFolders folders, dropping the
 * least recently used. Each folder maps a folded name to the set of its real spellings, so names
 * differing only in case are all kept and the smallest in byte order is returned. When no inotify
 * queue or watch can be had, the folder is read afresh for that one lookup.
 */
#include "platform/folder_index.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/paths.h"

namespace emberbox::platform {

namespace {

// Find evicts before adding, so the count stays at or below 64 and at most 64 inotify watches are
// held.
constexpr size_t kMostFolders = 64;  // watched at once; the least recently used goes first
// IN_ONLYDIR makes the watch fail for anything that is not a folder, which then takes the uncached
// path; the SELF events let Drain drop a folder that was moved or deleted.
constexpr uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                              IN_ONLYDIR | IN_EXCL_UNLINK;

// Reads a folder's names; false when it cannot be read.
bool ReadNames(const std::string& folder, std::unordered_map<std::string, std::set<std::string>>* names) {
  // "." and ".." are skipped so they never match a looked-up name.
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  while (dirent* entry = readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    (*names)[FoldCase(name)].emplace(name);
  }
  closedir(dir);
  return true;
}

// std::set keeps byte order, so begin() is the smallest spelling; a set left empty by a deletion
// gives "", the same as "not found".
std::string Smallest(const std::set<std::string>& names) { return names.empty() ? std::string() : *names.begin(); }

// Find's order is fixed: Ready (new queue after a fork), then Drain (apply every queued change),
// then the lookup, so an answer never misses a change made before the call.
class FolderIndex {
 public:
  std::string Find(const std::string& folder, const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!Ready()) return Uncached(folder, name);
    Drain();
    auto it = folders_.find(folder);
    if (it == folders_.end()) {
      // A new folder goes in only after the oldest one is dropped, keeping the limit.
      if (folders_.size() >= kMostFolders) Forget(LeastRecentlyUsed());
      int watch = inotify_add_watch(fd_, folder.c_str(), kChanges);
      // A failed watch (missing folder, no folder, kernel limit reached) gives an uncached read
      // and nothing is stored.
      if (watch < 0) return Uncached(folder, name);
      Folder entry{watch, ++clock_, {}};
      // Changes between the watch and the read are read twice; applying them again changes nothing.
      if (!ReadNames(folder, &entry.names)) {
        // No entry will point to this watch, so it is removed; a folder that cannot be read yields
        // "".
        inotify_rm_watch(fd_, watch);
        return {};
      }
      by_watch_[watch] = folder;
      it = folders_.emplace(folder, std::move(entry)).first;
    }
    // clock_ only grows, so the entry looked up last has the largest value and LeastRecentlyUsed
    // picks the smallest.
    it->second.used = ++clock_;
    auto found = it->second.names.find(FoldCase(name));
    return found == it->second.names.end() ? std::string() : Smallest(found->second);
  }

 private:
  // One watched folder; `used` is the clock value of its last lookup.
  struct Folder {
    int watch;
    unsigned long used;
    std::unordered_map<std::string, std::set<std::string>> names;  // by folded name
  };

  // An inotify queue of this process's own (a forked child starts afresh).
  bool Ready() {
    // After a fork the pid differs from owner_, so the queue and all entries made by the parent
    // are dropped and rebuilt.
    if (fd_ >= 0 && owner_ == getpid()) return true;
    if (fd_ >= 0) close(fd_);  // the parent's queue: this process must not read its events
    folders_.clear();
    by_watch_.clear();
    owner_ = getpid();
    // Non-blocking, so Drain's read returns at once when nothing is queued instead of waiting
    // under the mutex.
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // On failure fd_ stays negative, so the next Find tries again and this one falls back to an
    // uncached read.
    return fd_ >= 0;
  }

  // Static and touches no member: used when nothing can be cached.
  static std::string Uncached(const std::string& folder, const std::string& name) {
    std::unordered_map<std::string, std::set<std::string>> names;
    if (!ReadNames(folder, &names)) return {};
    auto found = names.find(FoldCase(name));
    return found == names.end() ? std::string() : Smallest(found->second);
  }

  // Applies every change the kernel has queued.
  void Drain() {
    // Room for 64 events with the longest name; aligned so that casting the start of each event to
    // inotify_event is valid.
    alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
      ssize_t n = read(fd_, buffer, sizeof buffer);
      // With IN_NONBLOCK an empty queue makes read fail, which ends the drain; 0 ends it too.
      if (n <= 0) return;
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        // The pointer moves before any continue, so every branch steps to the next event; `len`
        // counts the name and its padding.
        p += sizeof(inotify_event) + event->len;
        // Events were lost, so nothing known can be trusted: all folders are dropped and each is
        // read again at its next lookup.
        if (event->mask & IN_Q_OVERFLOW) {
          ForgetAll();
          continue;
        }
        auto path = by_watch_.find(event->wd);
        // Events of a watch already forgotten, such as the IN_IGNORED that follows Forget's own
        // inotify_rm_watch, find no folder and are skipped.
        if (path == by_watch_.end()) continue;
        auto folder = folders_.find(path->second);
        if (folder == folders_.end()) continue;
        // The folder itself was deleted, moved or unwatched, so its path no longer names what was
        // read; its names are dropped.
        if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
          Forget(path->second);
          continue;
        }
        // An event without a name concerns the folder itself, not an entry.
        if (!event->len) continue;
        std::string name(event->name);
        // operator[] makes an empty set for a new folded name; a rename inside the folder arrives
        // as MOVED_FROM and MOVED_TO and each is applied in turn.
        auto& same = folder->second.names[FoldCase(name)];
        if (event->mask & (IN_CREATE | IN_MOVED_TO)) same.insert(name);
        if (event->mask & (IN_DELETE | IN_MOVED_FROM)) same.erase(name);
      }
    }
  }

  // A linear scan over at most 64 entries; "" only when there are none.
  std::string LeastRecentlyUsed() const {
    const std::pair<const std::string, Folder>* oldest = nullptr;
    for (const auto& entry : folders_) {
      if (!oldest || entry.second.used < oldest->second.used) oldest = &entry;
    }
    return oldest ? oldest->first : std::string();
  }

  // The watch and its reverse entry go before the map entry, since `it` is invalid once erased.
  void Forget(const std::string& folder) {
    auto it = folders_.find(folder);
    if (it == folders_.end()) return;
    inotify_rm_watch(fd_, it->second.watch);
    by_watch_.erase(it->second.watch);
    folders_.erase(it);
  }

  // Forget erases the entry begin() names, so each turn shrinks the map and the loop ends.
  void ForgetAll() {
    while (!folders_.empty()) Forget(folders_.begin()->first);
  }

  // Guards every field below for the whole of Find, disk reads included.
  std::mutex mutex_;
  int fd_ = -1;
  pid_t owner_ = 0;
  unsigned long clock_ = 0;
  std::unordered_map<std::string, Folder> folders_;
  // Maps a watch descriptor back to its folder's path, since events carry only the descriptor.
  std::unordered_map<int, std::string> by_watch_;
};

}  // namespace

std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
  static FolderIndex* index = new FolderIndex;  // never destroyed: lookups may run during exit
  return index->Find(folder, name);
}

}  // namespace emberbox::platform
