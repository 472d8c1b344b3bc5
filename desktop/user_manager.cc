/*
 * Checks whether the user's systemd manager can be reached and runs "systemctl --user" with given
 * arguments, turning a failure into one line of text. The child's stdin and stdout go to
 * /dev/null, and its stderr goes through a pipe that the caller reads to the end before waiting
 * for the child.
 */
#include "desktop/user_manager.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace emberbox::desktop {

bool UserManagerRunning() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An unset or relative XDG_RUNTIME_DIR is taken as no user manager.
  if (!runtime || runtime[0] != '/') return false;
  struct stat st {};
  return stat((std::string(runtime) + "/systemd/private").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool RunUserSystemctl(const std::vector<std::string>& arguments, std::string* error) {
  std::vector<std::string> words{"systemctl", "--user"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must live until posix_spawnp returns.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int said[2];
  // O_CLOEXEC keeps both ends out of the child except for the copy dup2 puts on stderr, so the
  // read below sees end of file once the child exits.
  if (pipe2(said, O_CLOEXEC) != 0) {
    *error = std::string("cannot run systemctl: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, said[1], STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "systemctl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end is closed before reading; while it stays open, the read would never see
  // end of file.
  close(said[1]);
  std::string text;
  char buffer[512];
  // The read loop is skipped when the spawn failed, since no child holds the pipe.
  for (ssize_t n; spawned == 0 && (n = read(said[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(said[0]);
  if (spawned != 0) {
    *error = std::string("cannot run systemctl: ") + std::strerror(spawned);
    return false;
  }
  int status = 0;
  // waitpid is retried when a signal interrupts it, so the status is always the child's.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal counts as a failure, like a nonzero exit.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  *error = "systemctl --user";
  for (const std::string& argument : arguments) *error += " " + argument;
  *error += " failed" + (text.empty() ? std::string() : ": " + text);
  return false;
}

}  // namespace emberbox::desktop
