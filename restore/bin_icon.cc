/*
 * Keeps the bin's shell icon in step with whether the bin holds anything. UpdateIcon first
 * rewrites the registered DefaultIcon through SwitchRegisteredIcon, which asks IsBinEmpty. It then
 * finds the bin's slot in the system image list, loads the chosen icon from its already loaded
 * module with LoadLocation, swaps it in, and calls RefreshShellWindows. That sends the same three
 * messages to the desktop window and then to each browser window, followed by a shell change
 * notice for the slot.
 */
#include "restore/bin_icon.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "store/class_ids.h"
#include "platform/shell/module_resources.h"
#include "platform/files/paths.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell_desktop.h"
#include "platform/shell/shell_file_info.h"
#include "platform/com/task_allocator.h"
#include "platform/windows/windows.h"
#include "store/bin_folders.h"
#include "store/index_file.h"

namespace emberbox::restore {

namespace {

constexpr WPARAM kRefreshDesktop = 41061;  // 0xA065
constexpr WPARAM kRefreshViews = 41504;    // 0xA220

void SendRefresh(HWND window) {
  SendMessageA(window, WM_COMMAND, kRefreshDesktop, 0);
  SendMessageA(window, WM_COMMAND, kRefreshViews, 0);
  SendMessageA(window, WM_WININICHANGE, 0, 0);
}

BOOL RefreshBrowser(HWND window, LPARAM) {
  char name[256] = {};
  // Reading at most 255 characters into the zeroed 256-byte buffer keeps the name terminated, and
  // a failed lookup leaves it empty, so the window is skipped.
  GetClassNameA(window, name, 255);
  const std::string upper = platform::UpperCase(name);
  if (upper == "CABINETWCLASS" || upper == "EXPLOREWCLASS") SendRefresh(window);
  return TRUE;  // every window is visited
}

// Writes the DefaultIcon key's EMPTY or FULL value as its default value; returns what was read.
std::string SwitchRegisteredIcon() {
  const std::string key = std::string("CLSID\\") + kEmberboxFolderClsid + "\\DefaultIcon";
  HKEY handle;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &handle) != ERROR_SUCCESS) {
    return "";
  }
  char value[1024] = {};
  // One byte is held back so the value stays terminated even if the stored data has no terminator.
  DWORD size = sizeof value - 1, type = 0;
  if (RegQueryValueExA(handle, IsBinEmpty() ? "EMPTY" : "FULL", nullptr, &type, reinterpret_cast<BYTE*>(value),
                       &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    // A missing value or a non-string type gives empty text, which is still written as the default
    // value.
    value[0] = '\0';
  }
  std::string text(value);
  RegSetValueExA(handle, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
  RegCloseKey(handle);
  return text;
}

// The icon an icon location ("module path,-102") names, from its loaded module; null when none.
HICON LoadLocation(const std::string& location) {
  // Example "x,-101": the last three characters "101" become resource id 101, and the first size -
  // 5 characters, "x", name the module. Anything under 6 characters cannot hold both.
  if (location.size() < 6) return nullptr;
  const std::string number = location.substr(location.size() - 3);
  for (char c : number) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return nullptr;
  }
  // Only a module already loaded in this process is found; nothing is loaded here.
  HMODULE module = GetModuleHandleA(location.substr(0, location.size() - 5).c_str());
  return module ? LoadIconA(module, MAKEINTRESOURCEA(static_cast<WORD>(std::stoi(number)))) : nullptr;
}

}  // namespace

bool IsBinEmpty() {
  std::int64_t total = 0;
  for (char drive : store::GetFixedDrives()) {
    std::int64_t size = store::GetStoredItemSize(store::IndexFilePath(drive));
    // Only positive sizes are added, so no result below 1 makes the bin count as full.
    if (size > 0) total += size;
  }
  return total == 0;
}

void RefreshShellWindows(int index) {
  SendRefresh(FindWindowA(nullptr, "Program Manager"));
  EnumWindows(RefreshBrowser, 0);
  // Index 0 sends only the messages; UpdateIcon passes the bin's image index.
  if (index != 0) {
    DWORD value = static_cast<DWORD>(index);
    SHChangeNotify(SHCNE_UPDATEIMAGE, SHCNF_DWORD, &value, nullptr);
  }
}

void UpdateIcon() {
  LPITEMIDLIST computer = nullptr;
  SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer);
  const std::string location = SwitchRegisteredIcon();
  IMalloc* allocator = nullptr;
  LPITEMIDLIST bin = nullptr;
  HICON icon = nullptr;
  // Each step needs the ones before it; the first that cannot be done ends the update. Without the
  // system image list there is no picture to replace, but the windows are still told to refresh.
  [&] {
    // Returning from the lambda ends the update, and the cleanup below it runs on every path.
    if (store::GetFixedDrives().empty() || FAILED(SHGetMalloc(&allocator))) return;
    SHFILEINFOA info{};
    auto list = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA(reinterpret_cast<LPCSTR>(computer), 0, &info, sizeof info,
                       SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_DISPLAYNAME | SHGFI_SMALLICON));
    // SHGFI_ICON hands back an icon the caller must destroy; only the list handle is kept.
    if (info.hIcon) DestroyIcon(info.hIcon);
    bin = FindBinItemID();
    if (!bin) return;
    SHFILEINFOA bin_info{};
    if (!SHGetFileInfoA(reinterpret_cast<LPCSTR>(bin), 0, &bin_info, sizeof bin_info, SHGFI_PIDL | SHGFI_SYSICONINDEX)) {
      return;
    }
    icon = LoadLocation(location);
    if (!icon) return;
    // Without a list there is nothing to replace, but the windows are still refreshed.
    if (list) ImageList_ReplaceIcon(list, bin_info.iIcon, icon);
    RefreshShellWindows(bin_info.iIcon);
  }();
  if (icon) DestroyIcon(icon);
  if (bin) CoTaskMemFree(bin);
  if (allocator) allocator->Release();
  CoTaskMemFree(computer);
}

}  // namespace emberbox::restore
