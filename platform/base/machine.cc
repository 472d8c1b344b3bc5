/*
 * Derives every machine path from the environment at the time of the call, with EMBERBOX_HOME
 * taking precedence over the XDG and HOME fallbacks. It also creates the machine folder one path
 * component at a time.
 */
#include "platform/base/machine.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace emberbox::platform {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

std::string UserHome() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  // A HOME that is set but empty also falls through to the password entry; with neither available,
  // the root folder is used.
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

std::string MachineHome() {
  std::string home = Env("EMBERBOX_HOME");
  if (!home.empty()) return home;
  std::string data = Env("XDG_DATA_HOME");
  // An empty XDG_DATA_HOME is treated the same as an unset one.
  if (data.empty()) data = UserHome() + "/.local/share";
  return data + "/emberbox";
}

std::string MachinePath(std::string_view name) {
  std::string path = MachineHome();
  path += '/';
  path += name;
  return path;
}

bool EnsureMachineHome(std::string* error) {
  std::string home = MachineHome();
  // The search starts at index 1 so that a leading slash does not give an empty prefix; for
  // example, /a/b tries /a, then tries /a/b once find returns npos and substr takes the whole
  // string.
  for (size_t slash = home.find('/', 1);; slash = home.find('/', slash + 1)) {
    std::string prefix = home.substr(0, slash);
    // A prefix that already exists is accepted, so a path that was only partly created is finished
    // on a later call.
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      if (error) *error = "cannot create " + prefix + ": " + std::strerror(errno);
      return false;
    }
    if (slash == std::string::npos) break;
  }
  return true;
}

}  // namespace emberbox::platform
