// What the resolution of Windows paths learns, kept for one operation over many items.
//
// While a ResolutionScope lives on a thread, each folder that a resolution walked through to its last
// name is kept with an open descriptor: the next path in the same folder costs one look at its own last
// name (`*at` calls on that descriptor), not a walk from the drive's root with a look at every name on
// the way. Each drive's bin place (bin_place.h) is kept too. Every rule of the resolution still holds
// for what is kept: it was found by the same walk, case-insensitively, with the links on the way
// followed only inside the drive, and the descriptor keeps to the folder that was found even when its
// path is renamed or replaced later.
//
// The platform's own changes of folders and links (made, removed, moved), on any thread, forget
// everything kept, so the process always sees its own changes. Folders that other processes move while a scope lives are
// still reached through their descriptors, as an open folder is on Windows.
//
// Scopes nest; what is kept is dropped when the outermost one ends. What a thread keeps is its own.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/files/bin_place.h"

namespace emberbox::platform {

class ResolutionScope {
 public:
  ResolutionScope();
  ~ResolutionScope();
  ResolutionScope(const ResolutionScope&) = delete;
  ResolutionScope& operator=(const ResolutionScope&) = delete;
};

// An open descriptor of a folder, closed with its last holder: a resolved path holds its folder's for
// as long as it lives, whatever the scope forgets meanwhile.
struct FolderFd {
  int fd = -1;
  explicit FolderFd(int descriptor) : fd(descriptor) {}
  ~FolderFd();
  FolderFd(const FolderFd&) = delete;
  FolderFd& operator=(const FolderFd&) = delete;
};

// Inside the platform: the resolution's use of what a scope keeps.
namespace resolution_cache {

// A folder kept for its Windows path (case-folded key, see FolderKey).
struct Folder {
  std::string host;                      // its host path when it was found
  std::shared_ptr<const FolderFd> hold;  // an O_PATH descriptor of it
  bool in_bin = false;                   // it is the drive's bin folder or lies in it
  int fd() const { return hold->fd; }
};

// True while a scope lives on this thread.
bool Active();

// The key of Windows folder `letter`:\`components[0..count)`.
std::string FolderKey(char letter, const std::string* components, size_t count);

// The folder kept for `key`, or nullptr.
const Folder* Find(const std::string& key);

// Keeps host folder `host` for `key` (no-op outside a scope, or when it cannot be opened as a folder
// without following a link at its last name). The kept folder, or nullptr.
const Folder* Keep(const std::string& key, const std::string& host, bool in_bin);

// The bin place of drive root `root`, looked at once per scope (FindBinPlace outside one).
BinPlace BinPlaceOf(const std::string& root);

// The canonical form (every link resolved) of host folder `host`, when a scope keeps it.
const std::string* FindCanonical(const std::string& host);
void KeepCanonical(const std::string& host, const std::string& canonical);

// The effective user's id, asked once per scope.
unsigned EffectiveUser();

}  // namespace resolution_cache

// Forgets what the scopes of every thread keep: the platform's own change of a folder or a link.
void ForgetResolvedFolders();

}  // namespace emberbox::platform
