// Which of the paths a command was given are still there once it ran, for what it tells afterwards
// (not sent, not shredded).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace emberbox::cli {

// A path as the reading of its folder finds it.
struct PathInFolder {
  std::string folder;  // the host folder that holds it; "" to look at the path alone
  std::string name;    // its name there, in the form `key` gives the folder's names
};

// True for each path that is still there. The paths of one folder are looked for in one reading of it
// (its names through `key`) where that costs fewer calls than a look at each: a reading takes about one
// call per 32 KiB of the folder's size, besides opening and closing it. Otherwise, and where the folder
// cannot be read, `look(i)` tells for path i.
std::vector<bool> StillThere(const std::vector<PathInFolder>& paths, const std::function<bool(size_t)>& look,
                             const std::function<std::string(const std::string&)>& key);

}  // namespace emberbox::cli
