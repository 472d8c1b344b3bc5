#include "settings/integration_switches.h"

#include "module/class_ids.h"
#include "platform/file_attributes.h"
#include "platform/registry.h"

namespace emberbox::settings {

namespace {

constexpr char kHandlerCreateFailed[] = "Error creating system registry entry";

// The handler keys under HKEY_CLASSES_ROOT: all files, then all folders.
std::string HandlerKey(const char* kind) {
  return std::string(kind) + "\\ShellEx\\ContextMenuHandlers\\" + kShredFileMenuClsid;
}

// Where the Send To shortcut lies: the user's Send To folder as the shell names it, or the old default.
std::string SendToShortcutPath() {
  std::string folder = "C:\\WINDOWS\\SENDTO";
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                    KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    RegCloseKey(key);
    folder = platform::ReadStringValue(HKEY_CURRENT_USER,
                                       "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "SendTo");
  }
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder + "Emberbox.lnk";
}

}  // namespace

bool SwitchFileMenuHandler(bool on, std::string* error) {
  const std::string keys[] = {HandlerKey("*"), HandlerKey("Folder")};
  if (!on) {
    for (const std::string& key : keys) RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
    return true;
  }
  for (const std::string& key : keys) {
    HKEY handle;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, nullptr, &handle, nullptr) != ERROR_SUCCESS) {
      if (error) *error = kHandlerCreateFailed;
      return false;
    }
    const LSTATUS set = RegSetValueExA(handle, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(kShredFileMenuClsid),
                                       sizeof kShredFileMenuClsid);
    RegCloseKey(handle);
    if (set != ERROR_SUCCESS) {
      if (error) *error = kHandlerCreateFailed;
      return false;
    }
  }
  return true;
}

bool SwitchSendToShortcut(bool on, std::string* error) {
  const std::string shortcut = SendToShortcutPath();
  if (!on) {
    if (GetFileAttributesA(shortcut.c_str()) != INVALID_FILE_ATTRIBUTES) DeleteFileA(shortcut.c_str());
    return true;
  }
  // The shortcut is a shell link to the bin's desktop item; this build cannot write shell links yet.
  if (error) *error = "the Send To shortcut cannot be made: shell links are not available yet";
  return false;
}

}  // namespace emberbox::settings
