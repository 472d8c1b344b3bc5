/*
 * Creates the machine's Desktop and SendTo folders and writes their Windows paths into the user's
 * Shell Folders key wherever no value exists yet. A function-local mutex serializes callers. A
 * remembered machine home lets repeated calls for the same machine return at once.
 */
#include "platform/shell/shell_folders.h"

#include <sys/stat.h>

#include <mutex>
#include <string>

#include "platform/base/machine.h"
#include "platform/files/paths.h"
#include "platform/registry/registry.h"

namespace emberbox::platform {

void EnsureShellFolders() {
  static std::mutex mutex;
  static std::string* done_for = new std::string;  // the machine last seen; never destroyed
  std::lock_guard lock(mutex);
  const std::string home = MachineHome();
  // The work runs again only when the machine home differs from the one last handled.
  if (*done_for == home) return;
  *done_for = home;
  if (!EnsureMachineHome(nullptr)) return;
  HKEY key = nullptr;
  for (const char* name : {"Desktop", "SendTo"}) {
    const std::string host = MachinePath(name);
    mkdir(host.c_str(), 0755);
    std::string windows, error;
    // A folder outside every drive has no Windows path, so it is still created but gets no value.
    if (!HostToWindowsPath(host, &windows, &error)) continue;
    // The key is created only once some folder has a Windows path. If no folder has one, the key
    // is never made.
    if (!key && RegCreateKeyExA(HKEY_CURRENT_USER, kShellFoldersKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
      return;
    }
    DWORD type = 0;
    // Only a missing value is written. A value of any type that is already there is kept.
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, nullptr) == ERROR_FILE_NOT_FOUND) {
      // The size counts the terminating NUL.
      RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(windows.c_str()),
                     static_cast<DWORD>(windows.size() + 1));
    }
  }
  if (key) RegCloseKey(key);
}

}  // namespace emberbox::platform
