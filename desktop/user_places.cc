/*
 * Resolves the user's XDG data and config folders from the environment, falling back below $HOME,
 * reads this program's path from /proc, and tests for a name with lstat, so a dangling link
 * counts.
 */
#include "desktop/user_places.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace emberbox::desktop {

namespace {

std::string XdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  // With HOME unset the fallback starts at the root, so ConfigHome gives "/.config".
  return std::string(home ? home : "") + "/" + fallback;
}

}  // namespace

std::string DataHome() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string ConfigHome() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string ThisProgram() {
  char path[PATH_MAX];
  // readlink writes no terminator, so the byte count it returns bounds the copy; -1 or 0 gives the
  // plain name instead.
  const ssize_t size = readlink("/proc/self/exe", path, sizeof path - 1);
  return size > 0 ? std::string(path, static_cast<size_t>(size)) : "emberbox";
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace emberbox::desktop
