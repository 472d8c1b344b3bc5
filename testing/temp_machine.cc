/*
 * Gives each test its own temporary root, holding a machine home folder and one folder per drive,
 * and points EMBERBOX_HOME and EMBERBOX_DRIVES at them. The earlier values are saved so the
 * destructor can restore them after it removes the tree. The drive table lives in drives_ as
 * semicolon-separated "X: folder type" entries. AddDrive, AddDriveAt and RemoveDrive each edit
 * that table and then rewrite the variable through Apply, so the environment matches the last
 * call. Free helpers read and write host files, and ChildProcess forks a body with one pipe in
 * each direction, so parent and child can take turns a byte at a time.
 */
#include "testing/temp_machine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace emberbox::testing {

namespace fs = std::filesystem;

namespace {

// Removes everything below the open folder `fd` (which it closes), by descriptors: neither read-only
// folders nor paths beyond the host's path limit stop it. Links are removed, never followed.
void RemoveBelow(int fd) {
  // fdopendir takes ownership of fd when it succeeds, so only the failure path closes it here.
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return;
  }
  // All names are gathered before anything is removed, so unlinking entries cannot disturb the
  // readdir pass.
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
  }
  for (const std::string& name : names) {
    struct stat st {};
    // With AT_SYMLINK_NOFOLLOW a link to a folder does not count as a folder, so it is unlinked
    // rather than entered.
    if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // The folder is made readable, writable and searchable first, because a read-only folder can
      // be neither listed nor emptied.
      fchmodat(dirfd(dir), name.c_str(), 0700, 0);
      int child = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) RemoveBelow(child);
      // Removes the folder itself once its contents are gone.
      unlinkat(dirfd(dir), name.c_str(), AT_REMOVEDIR);
    } else {
      unlinkat(dirfd(dir), name.c_str(), 0);
    }
  }
  closedir(dir);
}

}  // namespace

TempMachine::TempMachine() {
  std::string pattern = (fs::temp_directory_path() / "emberbox-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // canonical resolves any links in the temporary directory's path, so root_ and every path built
  // from it are real host paths.
  root_ = fs::canonical(pattern).string();
  // Each value is kept with a flag, so a variable that was unset is unset again rather than set to
  // an empty value.
  if (const char* h = std::getenv("EMBERBOX_HOME")) saved_home_ = h, had_home_ = true;
  if (const char* d = std::getenv("EMBERBOX_DRIVES")) saved_drives_ = d, had_drives_ = true;
  fs::create_directories(home());
  setenv("EMBERBOX_HOME", home().c_str(), 1);
  // Every machine starts with a fixed drive C whose folder is root_/drive-c.
  AddDrive('C');
}

TempMachine::~TempMachine() {
  // The root is made writable first, so a test that left it read-only does not stop the removal.
  chmod(root_.c_str(), 0700);
  int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) RemoveBelow(fd);
  rmdir(root_.c_str());
  if (had_home_) setenv("EMBERBOX_HOME", saved_home_.c_str(), 1); else unsetenv("EMBERBOX_HOME");
  if (had_drives_) setenv("EMBERBOX_DRIVES", saved_drives_.c_str(), 1); else unsetenv("EMBERBOX_DRIVES");
}

std::string TempMachine::DriveFolder(char letter) const {
  // The letter is lowered, so 'c' and 'C' give the same folder, e.g. root_/drive-c.
  return root_ + "/drive-" + static_cast<char>(std::tolower(letter));
}

std::string TempMachine::AddDrive(char letter, std::string_view type) {
  std::string folder = DriveFolder(letter);
  fs::create_directories(folder);
  AddDriveAt(letter, folder, type);
  return folder;
}

void TempMachine::AddDriveAt(char letter, const std::string& folder, std::string_view type) {
  // Removing the letter first turns the call into a replacement, keeping one entry per letter.
  // E.g. "C: /r/drive-c fixed" followed by AddDriveAt('d', "/m", "removable") gives "C: /r/drive-c
  // fixed;D: /m removable".
  RemoveDrive(letter);
  if (!drives_.empty()) drives_ += ';';
  drives_ += std::string(1, static_cast<char>(std::toupper(letter))) + ": " + folder + " " + std::string(type);
  Apply();
}

void TempMachine::RemoveDrive(char letter) {
  std::string prefix = std::string(1, static_cast<char>(std::toupper(letter))) + ":";
  std::stringstream in(drives_);
  std::string entry, kept;
  while (std::getline(in, entry, ';')) {
    // rfind at position 0 is a prefix test: entries that begin with "X:" are dropped, and all
    // others are kept in their order.
    if (entry.rfind(prefix, 0) == 0) continue;
    if (!kept.empty()) kept += ';';
    kept += entry;
  }
  drives_ = kept;
  Apply();
}

void TempMachine::Apply() { setenv("EMBERBOX_DRIVES", drives_.c_str(), 1); }

std::string TempMachine::Host(char letter, std::string_view relative) const {
  std::string path = DriveFolder(letter);
  // An empty relative path gives the drive folder itself, with no trailing slash.
  if (!relative.empty()) path += "/" + std::string(relative);
  return path;
}

void WriteHostFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HostExists(const std::string& path) {
  struct stat st {};
  // lstat looks at a link and not at its target, so a dangling link counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

void MakeHostFolders(const std::string& path) { fs::create_directories(path); }

void WriteDeepHostFile(const std::string& folder, int depth, std::string_view content) {
  // Each level is opened relative to the one above it, so no full path is ever passed and the
  // host's path limit never applies.
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const std::string name(200, 'd');
  for (int i = 0; i < depth && fd >= 0; ++i) {
    // The result is not checked: an existing folder is reused, and any other failure shows up when
    // openat fails on the next line.
    mkdirat(fd, name.c_str(), 0777);
    int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The parent's descriptor is closed at each step, so only one folder is held open however deep
    // the chain goes.
    close(fd);
    fd = next;
  }
  if (fd < 0) throw std::runtime_error("cannot make the folders below " + folder);
  int file = openat(fd, "deep.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  close(fd);
  if (file < 0 || write(file, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
    if (file >= 0) close(file);
    throw std::runtime_error("cannot write the file below " + folder);
  }
  close(file);
}

ChildProcess::ChildProcess(Body body) {
  signal(SIGPIPE, SIG_IGN);  // a child that died must not kill the test with it
  if (pipe(to_child_) != 0 || pipe(to_parent_) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // in_child_ makes Send and Receive use the child's ends of the pipes, and it stops the child's
    // copy of the object from waiting on itself.
    in_child_ = true;
    close(to_child_[1]);
    close(to_parent_[0]);
    int status = body(*this);
    // _exit ends the child without running the exit handlers or flushing the stdio buffers it
    // inherited from the parent.
    _exit(status);
  }
  // Each side closes the ends it does not use, so a read sees end of file once the other side has
  // exited.
  close(to_child_[0]);
  close(to_parent_[1]);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !in_child_) Wait();
}

void ChildProcess::Send(char c) {
  int fd = in_child_ ? to_parent_[1] : to_child_[1];
  if (write(fd, &c, 1) != 1) {
    // The other side has gone; Receive and Wait tell the test so.
  }
}

char ChildProcess::Receive() {
  int fd = in_child_ ? to_child_[0] : to_parent_[0];
  char c = 0;
  // End of file and a read error both return 0, the same value as a zero byte that was sent.
  return read(fd, &c, 1) == 1 ? c : 0;
}

int ChildProcess::Wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  waitpid(pid_, &status, 0);
  // pid_ is cleared so that the destructor does not wait a second time.
  pid_ = -1;
  close(to_child_[1]);
  close(to_parent_[0]);
  // A normal exit reports body's own status; a child killed by signal 9 reports 109.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace emberbox::testing
