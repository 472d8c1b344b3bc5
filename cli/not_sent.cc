/*
 * Explains, for each item a send left in place, why it stayed. TellNotSent first asks StillThere
 * which of the given paths are still present. It passes each path split into folder and name,
 * together with an lstat check. For each path found, it prints the line that NotSentReason builds.
 * NotSentReason tries the causes in a fixed order, from the path's Windows form and drive type
 * down to folder permissions, and ends with a general in-use or read-only reason.
 */
#include "cli/not_sent.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include "platform/files/bin_place.h"
#include "platform/files/drives.h"
#include "platform/files/paths.h"
#include "cli/still_there.h"
#include "store/bin_folders.h"

namespace emberbox::cli {

namespace {

// Trailing slashes are ignored. "a/b/" gives "a", "/b" gives "/", and a bare "b" gives ".".
std::string ParentOf(const std::string& host) {
  std::string path = host;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string NotSentReason(const std::string& host) {
  std::string windows, error;
  if (!platform::HostToWindowsPath(host, &windows, &error)) return error;
  const char letter = windows[0];
  const std::string root = std::string(1, letter) + ":\\";
  const UINT type = GetDriveTypeA(root.c_str());
  // A converted path of three characters or fewer is the drive itself, such as C:\.
  if (windows.size() <= 3) return std::string("it is the root of drive ") + letter + ":";
  // A drive that is not fixed is reported before any of the bin's own checks.
  if (type != DRIVE_FIXED) {
    return std::string("drive ") + letter + ": is " + platform::DriveTypeName(type) +
           " and has no bin: its items are shredded in place, and only after the question is answered Yes";
  }
  // Drive-level causes come first, so a path under a bin folder on a fixed drive is reported as
  // already in the bin.
  if (store::IsInBinFolder(windows)) return "it lies in the bin already";
  if (std::string problem = platform::DriveBinProblem(letter); !problem.empty()) return problem;
  if (windows.size() > MAX_PATH - 2) return "its path is too long for the bin";
  // What keeps the item in its folder: the folder's permissions, or a shared folder's sticky bit.
  const std::string parent = ParentOf(host);
  struct stat folder {}, item {};
  // Both write and search permission on the folder are needed to move an entry out of it.
  if (access(parent.c_str(), W_OK | X_OK) != 0) return "you may not change its folder " + parent;
  // In a folder with the sticky bit, only the item's owner, the folder's owner or root may remove
  // the item. lstat judges a symbolic link by itself, not by its target.
  if (stat(parent.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) && lstat(host.c_str(), &item) == 0 &&
      item.st_uid != geteuid() && folder.st_uid != geteuid() && geteuid() != 0) {
    return "it belongs to another user, in a shared folder (" + parent + ")";
  }
  // Reached when none of the causes above holds.
  return "it could not be moved into the bin of drive " + std::string(1, letter) + ": (in use, or read-only)";
}

bool TellNotSent(const std::vector<std::string>& hosts) {
  bool all = true;
  // An entry is filled only for a path with a real last name, so "/", "." and ".." keep a default
  // entry.
  std::vector<PathInFolder> found(hosts.size());
  for (size_t i = 0; i < hosts.size(); ++i) {
    std::string path = hosts[i];
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::string name = path.substr(path.find_last_of('/') + 1);
    // Uses the original path, so ParentOf strips the same trailing slashes again.
    if (!name.empty() && name != "." && name != "..") found[i] = {ParentOf(hosts[i]), name};
  }
  const std::vector<bool> there = StillThere(
      found,
      [&hosts](size_t i) {
        struct stat st {};
        return lstat(hosts[i].c_str(), &st) == 0;
      },
      [](const std::string& name) { return name; });
  for (size_t i = 0; i < hosts.size(); ++i) {
    // Items that are gone from their place count as sent and are not reported.
    if (!there[i]) continue;
    std::cerr << "not sent: " << hosts[i] << ": " << NotSentReason(hosts[i]) << "\n";
    all = false;
  }
  return all;
}

}  // namespace emberbox::cli
