/*
 * Replaces a file's text all at once: missing folders are made, a uniquely named temporary file
 * beside the target is written, flushed and given its mode, then renamed over the target.
 * ReadWholeFile reads a file back whole, and a link at the target has its target file written
 * instead.
 */
#include "desktop/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace emberbox::desktop {

bool MakeFolders(const std::string& folder) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at == folder.size() || folder[at] == '/') {
      const std::string part = folder.substr(0, at);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

bool ReplaceFile(const std::string& given, const std::string& text, mode_t mode, std::string* error) {
  std::string path = given;
  char resolved[PATH_MAX];
  struct stat st {};
  // A link is resolved so the rename replaces the file it leads to and the link itself stays.
  if (lstat(given.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && realpath(given.c_str(), resolved)) path = resolved;
  const size_t slash = path.find_last_of('/');
  // A name without '/' is written in the current folder.
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  if (!MakeFolders(folder)) {
    *error = "cannot make the folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  // Two threads of one process (two refreshes) each get a temporary name of their own.
  static std::atomic<unsigned> serial{0};
  // The process id separates processes and the atomic counter separates calls within one, e.g.
  // "x.emberbox-412-0" and then "x.emberbox-412-1".
  const std::string temporary = path + ".emberbox-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
  // O_EXCL makes the open fail rather than reuse a file already under that name.
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot write " + temporary + ": " + std::strerror(errno);
    return false;
  }
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    // A write interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool ok = written == text.size() && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  // A short write with errno zero is reported as ENOSPC; errno is kept here because close can
  // change it.
  const int saved = written == text.size() ? errno : (errno ? errno : ENOSPC);
  close(fd);
  // On any failure, the write or the rename, the temporary file is unlinked so nothing is left
  // beside the target.
  if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
    *error = "cannot write " + path + ": " + std::strerror(ok ? errno : saved);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace emberbox::desktop
