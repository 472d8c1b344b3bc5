#include "testing/temp_machine.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace emberbox::testing {

namespace fs = std::filesystem;

TempMachine::TempMachine() {
  std::string pattern = (fs::temp_directory_path() / "emberbox-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = fs::canonical(pattern).string();
  if (const char* h = std::getenv("EMBERBOX_HOME")) saved_home_ = h, had_home_ = true;
  if (const char* d = std::getenv("EMBERBOX_DRIVES")) saved_drives_ = d, had_drives_ = true;
  fs::create_directories(home());
  setenv("EMBERBOX_HOME", home().c_str(), 1);
  AddDrive('C');
}

TempMachine::~TempMachine() {
  std::error_code ignored;
  // Read-only folders and files must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(root_, ignored);
  if (had_home_) setenv("EMBERBOX_HOME", saved_home_.c_str(), 1); else unsetenv("EMBERBOX_HOME");
  if (had_drives_) setenv("EMBERBOX_DRIVES", saved_drives_.c_str(), 1); else unsetenv("EMBERBOX_DRIVES");
}

std::string TempMachine::DriveFolder(char letter) const {
  return root_ + "/drive-" + static_cast<char>(std::tolower(letter));
}

std::string TempMachine::AddDrive(char letter, std::string_view type) {
  RemoveDrive(letter);
  std::string folder = DriveFolder(letter);
  fs::create_directories(folder);
  if (!drives_.empty()) drives_ += ';';
  drives_ += std::string(1, static_cast<char>(std::toupper(letter))) + ": " + folder + " " + std::string(type);
  Apply();
  return folder;
}

void TempMachine::RemoveDrive(char letter) {
  std::string prefix = std::string(1, static_cast<char>(std::toupper(letter))) + ":";
  std::stringstream in(drives_);
  std::string entry, kept;
  while (std::getline(in, entry, ';')) {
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
  return lstat(path.c_str(), &st) == 0;
}

void MakeHostFolders(const std::string& path) { fs::create_directories(path); }

ChildProcess::ChildProcess(Body body) {
  signal(SIGPIPE, SIG_IGN);  // a child that died must not kill the test with it
  if (pipe(to_child_) != 0 || pipe(to_parent_) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    in_child_ = true;
    close(to_child_[1]);
    close(to_parent_[0]);
    int status = body(*this);
    _exit(status);
  }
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
  return read(fd, &c, 1) == 1 ? c : 0;
}

int ChildProcess::Wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  close(to_child_[1]);
  close(to_parent_[0]);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace emberbox::testing
