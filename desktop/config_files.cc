/*
 * Locates the user's XDG data and config folders and this program's own path, and reads and writes
 * whole files there. WriteFileAtomically builds on MakeFolders and puts a fully written text under
 * the final name only through a rename, so a reader finds the old file or the new one, never a
 * part.
 */
#include "desktop/config_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace emberbox::desktop {

namespace {

// The variable counts only when it starts with '/'; otherwise the fallback is joined to $HOME, and
// with HOME unset the result begins at the root, e.g. "/.config".
std::string XdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/" + fallback;
}

}  // namespace

std::string DataHome() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string ConfigHome() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string ThisProgram() {
  char path[PATH_MAX];
  // readlink does not end the name with a NUL, so the string is built from the returned length; a
  // failure (-1) or an empty result gives "emberbox".
  const ssize_t size = readlink("/proc/self/exe", path, sizeof path - 1);
  return size > 0 ? std::string(path, static_cast<size_t>(size)) : "emberbox";
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat rather than stat, so a link counts even when its target is gone.
  return lstat(path.c_str(), &st) == 0;
}

bool ReadWholeFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool MakeFolders(const std::string& folder) {
  // Starts at 1 so a leading '/' is never tried as an empty name: for "/a/b" it makes "/a" then
  // "/a/b", passing over any that exist (EEXIST). An empty folder makes nothing and succeeds.
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at == folder.size() || folder[at] == '/') {
      const std::string part = folder.substr(0, at);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

bool WriteFileAtomically(const std::string& given, const std::string& text, mode_t mode, std::string* error) {
  std::string path = given;
  char resolved[PATH_MAX];
  struct stat st {};
  // A link is resolved to its target, so the rename below replaces the target and the link stays
  // in place.
  if (lstat(given.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && realpath(given.c_str(), resolved)) path = resolved;
  const size_t slash = path.find_last_of('/');
  if (!MakeFolders(path.substr(0, slash))) {
    *error = "cannot make the folder " + path.substr(0, slash) + ": " + std::strerror(errno);
    return false;
  }
  // The process id in the temporary name keeps two processes writing the same path apart.
  const std::string temporary = path + ".emberbox-" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot write " + temporary + ": " + std::strerror(errno);
    return false;
  }
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  // The mode is set and the data flushed before the rename, so the final name never shows a file
  // lacking its full text or mode.
  const bool ok = written == text.size() && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  // errno is kept before close, which can change it, so the message names the failing write,
  // fchmod or fsync.
  const int saved = errno;
  close(fd);
  if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
    *error = "cannot write " + path + ": " + std::strerror(ok ? errno : saved);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace emberbox::desktop
