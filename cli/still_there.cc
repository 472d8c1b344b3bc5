/*
 * Tells which paths still exist, grouping them by host folder so that a folder holding many of
 * them is listed once instead of being probed name by name.
 */
#include "cli/still_there.h"

#include <sys/stat.h>

#include <map>
#include <unordered_set>

#include "platform/files/folder_index.h"

namespace emberbox::cli {

std::vector<bool> StillThere(const std::vector<PathInFolder>& paths, const std::function<bool(size_t)>& look,
                             const std::function<std::string(const std::string&)>& key) {
  std::vector<bool> there(paths.size());
  std::map<std::string, std::vector<size_t>> folders;  // host folder -> its paths
  for (size_t i = 0; i < paths.size(); ++i) {
    if (paths[i].folder.empty()) {
      there[i] = look(i);
    } else {
      folders[paths[i].folder].push_back(i);
    }
  }
  for (const auto& [folder, members] : folders) {
    struct stat st {};
    std::vector<std::string> names;
    // Worked case: a folder 65536 bytes in size gives 65536 / 32768 + 3 = 5, so it is listed only
    // when six or more paths lie in it; with fewer paths, or a failed stat or listing, each path
    // falls back to look.
    const bool read = members.size() > 3 && stat(folder.c_str(), &st) == 0 &&
                      static_cast<size_t>(st.st_size / 32768) + 3 < members.size() &&
                      platform::ListFolderNames(folder, &names);
    if (!read) {
      for (size_t i : members) there[i] = look(i);
      continue;
    }
    std::unordered_set<std::string> held;
    for (const std::string& name : names) held.insert(key(name));
    for (size_t i : members) there[i] = held.count(paths[i].name) > 0;
  }
  return there;
}

}  // namespace emberbox::cli
