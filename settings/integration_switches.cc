#include "settings/integration_switches.h"

#include "store/class_ids.h"
#include "platform/com/com.h"
#include "platform/com/com_object.h"
#include "platform/files/file_attributes.h"
#include "platform/com/utf_conversion.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell_folders.h"
#include "platform/shell/shell_link.h"
#include "platform/com/task_allocator.h"
#include "store/desktop_bin_item.h"

namespace emberbox::settings {

namespace {

constexpr char kHandlerCreateFailed[] = "Error creating system registry entry";
constexpr char kShortcutDescription[] = "vantrel Technologies File Emberbox";

// The handler keys under HKEY_CLASSES_ROOT: all files, then all folders.
std::string HandlerKey(const char* kind) {
  return std::string(kind) + "\\ShellEx\\ContextMenuHandlers\\" + kShredFileMenuClsid;
}

// Where the Send To shortcut lies: in the user's Send To folder as the shell names it, or in the old
// default folder when the shell names none.
std::string SendToShortcutPath() {
  std::string folder = "C:\\WINDOWS\\SENDTO";
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, platform::kShellFoldersKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    RegCloseKey(key);
    folder = platform::ReadStringValue(HKEY_CURRENT_USER, platform::kShellFoldersKey, "SendTo");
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
    if (!platform::CreateRegKey(HKEY_CLASSES_ROOT, key, "", kShredFileMenuClsid)) {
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
  // Without the bin on the desktop (its folder class is not registered) there is nothing to point at.
  LPITEMIDLIST bin = store::FindBinItemID();
  if (!bin) return true;
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link));
  if (SUCCEEDED(hr)) hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr)) {
    link->SetDescription(kShortcutDescription);
    link->SetIDList(bin);
    file->Save(platform::Utf8ToWide(shortcut).c_str(), FALSE);  // a shortcut that cannot be saved is no error
  }
  if (file) file->Release();
  if (link) link->Release();
  IMalloc* allocator = nullptr;
  if (SUCCEEDED(SHGetMalloc(&allocator))) {
    allocator->Free(bin);
    allocator->Release();
  }
  if (FAILED(hr)) {
    if (error) *error = "the Send To shortcut cannot be made: " + platform::HresultMessage(hr);
    return false;
  }
  return true;
}

}  // namespace emberbox::settings
