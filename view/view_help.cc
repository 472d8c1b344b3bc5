/*
 * Finds the host suite's help file through its TWPath registry value and opens it in WinHelp at
 * the secure-deletion topic. ShowHelp relies on HostHelpFile and does nothing when no path is
 * found.
 */
#include "view/view_help.h"

#include "platform/registry/registry.h"
#include "platform/shell/win_help.h"

namespace emberbox::view {

std::optional<std::string> HostHelpFile() {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kHostSuiteKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::string> file;
  DWORD type = 0, size = 0;
  // The first query passes no buffer, so it only reports the value's type and its size in bytes,
  // terminator included.
  if (RegQueryValueExA(key, "TWPath", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::string value(size, '\0');
    if (RegQueryValueExA(key, "TWPath", nullptr, &type, reinterpret_cast<LPBYTE>(value.data()), &size) ==
        ERROR_SUCCESS) {
      // The second read may return fewer bytes; trailing nulls are dropped so the file name
      // follows the folder directly.
      value.resize(std::min<size_t>(size, value.size()));
      while (!value.empty() && value.back() == '\0') value.pop_back();
      file = value + kHelpFileName;
    }
  }
  RegCloseKey(key);
  return file;
}

void ShowHelp(HWND owner) {
  const std::optional<std::string> file = HostHelpFile();
  if (!file) return;
  // A WinHelp JI macro naming the topic; HELP_COMMAND runs it in the file just opened.
  const std::string jump = std::string("JI(`',`") + kHelpTopic + "')";
  WinHelpA(owner, file->c_str(), HELP_COMMAND, reinterpret_cast<std::uintptr_t>(jump.c_str()));
}

}  // namespace emberbox::view
