#include "platform/shell/win_help.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/files/paths.h"
#include "platform/ui/message_box.h"

extern char** environ;

namespace {

// Starts `program file` and leaves it running; a thread of its own waits for its end, so that it
// never lingers as a zombie of this process.
bool StartViewer(const std::string& program, const std::string& file) {
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()), nullptr};
  pid_t viewer;
  if (posix_spawnp(&viewer, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  std::thread([viewer] {
    int status;
    while (waitpid(viewer, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

BOOL WinHelpA(HWND owner, LPCSTR help_file, UINT command, std::uintptr_t) {
  if (command == HELP_QUIT) return TRUE;
  std::string host;
  if (!help_file || !emberbox::platform::ResolveExistingPath(help_file, &host)) {
    const std::string text = std::string("Cannot find the help file ") + (help_file ? help_file : "") +
                             ".\rThe help cannot be shown.";
    MessageBoxA(owner, text.c_str(), kHelpMissingCaption, MB_OK | MB_ICONERROR);
    return FALSE;
  }
  const char* viewer = std::getenv("EMBERBOX_HELP_VIEWER");
  return StartViewer(viewer && *viewer ? viewer : "xdg-open", host) ? TRUE : FALSE;
}
