#include "platform/files/resolution_scope.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/files/paths.h"

namespace emberbox::platform {

namespace {

// Bumped by every forgetting; a thread's kept folders are valid for the value they were kept at.
std::atomic<unsigned long> g_generation{0};

struct Kept {
  int depth = 0;
  unsigned long generation = 0;
  std::unordered_map<std::string, resolution_cache::Folder> folders;
  std::map<std::string, BinPlace> bin_places;
  std::unordered_map<std::string, std::string> canonical;
  std::optional<unsigned> user;

  // What is kept is let go; a descriptor closes once no resolved path holds it either.
  void Clear() {
    folders.clear();
    bin_places.clear();
    canonical.clear();
    user.reset();
  }
  // Drops what another thread's change (or this one's) made stale.
  void Refresh() {
    const unsigned long now = g_generation.load(std::memory_order_acquire);
    if (now != generation) {
      Clear();
      generation = now;
    }
  }
};

thread_local Kept t_kept;

}  // namespace

ResolutionScope::ResolutionScope() {
  if (t_kept.depth++ == 0) t_kept.generation = g_generation.load(std::memory_order_acquire);
}

ResolutionScope::~ResolutionScope() {
  if (--t_kept.depth == 0) t_kept.Clear();
}

void ForgetResolvedFolders() { g_generation.fetch_add(1, std::memory_order_acq_rel); }

FolderFd::~FolderFd() {
  if (fd >= 0) close(fd);
}

namespace resolution_cache {

bool Active() { return t_kept.depth > 0; }

std::string FolderKey(char letter, const std::string* components, size_t count) {
  std::string key(1, UpperCase(letter));
  key += ':';
  for (size_t i = 0; i < count; ++i) {
    key += '\\';
    key += FoldCase(components[i]);
  }
  return key;
}

const Folder* Find(const std::string& key) {
  if (!Active()) return nullptr;
  t_kept.Refresh();
  auto it = t_kept.folders.find(key);
  return it == t_kept.folders.end() ? nullptr : &it->second;
}

const Folder* Keep(const std::string& key, const std::string& host, bool in_bin) {
  if (!Active()) return nullptr;
  // The folder as it is now: a link put in its place since the walk is not followed.
  const int fd = open(host.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  Folder folder{host, std::make_shared<const FolderFd>(fd), in_bin};
  auto [it, added] = t_kept.folders.try_emplace(key, folder);
  if (!added) it->second = std::move(folder);
  return &it->second;
}

BinPlace BinPlaceOf(const std::string& root) {
  if (!Active()) return FindBinPlace(root);
  t_kept.Refresh();
  auto it = t_kept.bin_places.find(root);
  if (it == t_kept.bin_places.end()) it = t_kept.bin_places.emplace(root, FindBinPlace(root)).first;
  return it->second;
}

const std::string* FindCanonical(const std::string& host) {
  if (!Active()) return nullptr;
  t_kept.Refresh();
  auto it = t_kept.canonical.find(host);
  return it == t_kept.canonical.end() ? nullptr : &it->second;
}

void KeepCanonical(const std::string& host, const std::string& canonical) {
  if (!Active()) return;
  t_kept.Refresh();
  t_kept.canonical[host] = canonical;
}

unsigned EffectiveUser() {
  if (!Active()) return geteuid();
  t_kept.Refresh();
  if (!t_kept.user) t_kept.user = geteuid();
  return *t_kept.user;
}

}  // namespace resolution_cache

}  // namespace emberbox::platform
