// Test support: a fresh temporary machine per test, with its own drive folders, and a child process
// that the test can step through.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace emberbox::testing {

// Creates a temporary folder with a machine (EMBERBOX_HOME) and drive C: (fixed) in it, and points
// the environment at them; the destructor removes everything and restores the environment.
class TempMachine {
 public:
  TempMachine();
  ~TempMachine();
  TempMachine(const TempMachine&) = delete;
  TempMachine& operator=(const TempMachine&) = delete;

  const std::string& root() const { return root_; }
  std::string home() const { return root_ + "/home"; }

  // The host folder of a configured drive.
  std::string DriveFolder(char letter) const;

  // Adds (or replaces) a drive with a fresh folder of its own; returns the folder.
  std::string AddDrive(char letter, std::string_view type = "fixed");
  // Adds (or replaces) a drive whose host folder is `folder`, made elsewhere (a mounted file system);
  // the machine never removes it.
  void AddDriveAt(char letter, const std::string& folder, std::string_view type = "fixed");
  void RemoveDrive(char letter);

  // The host path of "X:\a\b" written as (letter, "a/b").
  std::string Host(char letter, std::string_view relative) const;

 private:
  void Apply();

  std::string root_;
  std::string drives_;  // "C: /x/c fixed;D: ..." as put into EMBERBOX_DRIVES
  std::string saved_home_, saved_drives_;
  bool had_home_ = false, had_drives_ = false;
};

void WriteHostFile(const std::string& path, std::string_view content);
std::string ReadHostFile(const std::string& path);
bool HostExists(const std::string& path);
void MakeHostFolders(const std::string& path);
// Writes `content` to a file "deep.txt" at the bottom of `depth` nested folders of 200-character names
// below the host folder `folder`, made by descriptors: with depth 21 or more its path passes the
// host's path limit (PATH_MAX), so that no call by path reaches it.
void WriteDeepHostFile(const std::string& folder, int depth, std::string_view content);

// A child process running `body` with a pipe each way, for tests that need a second process.
// The child's exit status is body's result (or 100 + signal when it died).
class ChildProcess {
 public:
  using Body = std::function<int(ChildProcess& self)>;
  explicit ChildProcess(Body body);
  ~ChildProcess();

  // One byte each way: the parent and the child take turns.
  void Send(char c);      // to the other side (nothing happens when it has gone)
  char Receive();         // from the other side; 0 when it has gone

  int Wait();  // the child's exit status

 private:
  int pid_ = -1;
  int to_child_[2]{-1, -1};
  int to_parent_[2]{-1, -1};
  bool in_child_ = false;
};

}  // namespace emberbox::testing
