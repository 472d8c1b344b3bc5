/*
 * Keeps a folder's ".hidden" list. ListHiddenName takes the folder lock, reads the list, rebuilds
 * it line by line with the name added or removed and every other line kept in order, then writes
 * it back through a temporary file renamed over it, or removes it once nothing is left.
 * IsListedHidden only reads, without the lock.
 */
#include "platform/files/hidden_list.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/base/fault_injection.h"

namespace emberbox::platform {

namespace {

constexpr size_t kLargestList = 1 << 20;  // a ".hidden" larger than this is no list we keep

std::string Join(const std::string& folder, std::string_view name) {
  // At the root this gives "/name", not "//name".
  return (folder == "/" ? "/" : folder + "/") + std::string(name);
}

// Reads the list into `text`: "" when there is none. False when it is there and cannot be read, or is
// no plain file.
bool ReadList(const std::string& path, std::string* text, struct stat* st) {
  text->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  // A missing list counts as an empty one; any other open failure fails, including a symbolic
  // link, which O_NOFOLLOW refuses.
  if (fd < 0) return errno == ENOENT;
  bool ok = fstat(fd, st) == 0 && S_ISREG(st->st_mode) && static_cast<size_t>(st->st_size) <= kLargestList;
  char buffer[8192];
  ssize_t n = 0;
  while (ok && (n = read(fd, buffer, sizeof buffer)) > 0) {
    text->append(buffer, static_cast<size_t>(n));
    // Size is checked again while reading, since the file may grow after fstat.
    ok = text->size() <= kLargestList;
  }
  close(fd);
  // A read error leaves n at -1 and fails.
  return ok && n >= 0;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    // A last line without a break is taken whole, and a final break adds no empty line: "a\nb\n"
    // gives "a", "b".
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// Replaces the list with `text` through a temporary file; removes it when `text` is empty.
bool WriteList(const std::string& folder, const std::string& text, const struct stat* old) {
  const std::string path = Join(folder, kHiddenListName);
  if (text.empty()) return unlink(path.c_str()) == 0 || errno == ENOENT;
  // The temporary file sits in the same folder, so the rename stays on one filesystem.
  const std::string temp = path + ".emberbox-tmp-" + std::to_string(getpid());
  if (FaultAt(FaultPoint::kCreate)) return false;
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  // The old list's permission bits carry over, so 0640 stays 0640.
  if (old) fchmod(fd, old->st_mode & 0777);
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok && !FaultAt(FaultPoint::kRename) && rename(temp.c_str(), path.c_str()) == 0) return true;
  // Any failure removes the temporary file, so none is left behind.
  unlink(temp.c_str());
  return false;
}

// Holds an exclusive lock on the folder while it lives: every change of its list is made under it.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder) : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

}  // namespace

bool ListHiddenName(const std::string& folder, const std::string& name, bool hidden) {
  // A name that cannot be a line is never listed: taking it out counts as done, listing it fails.
  if (name.empty() || name.find('\n') != std::string::npos) return !hidden;
  FolderLock lock(folder);
  std::string text;
  struct stat st {};
  if (!ReadList(Join(folder, kHiddenListName), &text, &st)) return false;
  // st_mode stays 0 unless the list was opened and its status read, so an existing but empty list
  // still counts.
  const bool existed = !text.empty() || st.st_mode != 0;
  std::string kept;
  bool listed = false;
  for (std::string_view line : Lines(text)) {
    if (line == name) {
      listed = true;
      // Every line equal to the name goes, duplicates included.
      if (!hidden) continue;
    }
    kept.append(line);
    kept += '\n';
  }
  // The file already says so, and nothing is written.
  if (listed == hidden) return true;
  if (hidden) kept += name + "\n";
  return WriteList(folder, kept, existed ? &st : nullptr);
}

bool IsListedHidden(const std::string& folder, const std::string& name) {
  std::string text;
  struct stat st {};
  // A list that cannot be read lists nothing.
  if (!ReadList(Join(folder, kHiddenListName), &text, &st)) return false;
  for (std::string_view line : Lines(text)) {
    if (line == name) return true;
  }
  return false;
}

}  // namespace emberbox::platform
