/*
 * Implements the desktop folder of the shell namespace. Its items are the namespace classes
 * registered under the desktop namespace key and the entries of the machine's Desktop directory.
 * Each item is a one-element ID list holding a kind byte, 'N' for a class ID string or 'F' for a
 * file name; MakeItem writes it and ReadDesktopItem reads it back. The folder's enumerator takes a
 * snapshot of the items when it is created. Binding an 'N' item is passed on to BindToDesktopItem,
 * and DesktopItemName and DesktopItemIcon give each item's text and icon name.
 */
#include "platform/shell/shell_desktop.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/files/host_names.h"
#include "platform/com/platform_object.h"
#include "platform/shell/desktop_drop.h"
#include "platform/base/machine.h"
#include "platform/files/paths.h"
#include "platform/registry/registry.h"
#include "platform/com/task_allocator.h"

namespace emberbox::platform {

namespace {

// A one-element desktop item ID from the task allocator.
LPITEMIDLIST MakeItem(char kind, const std::string& value) {
  // Layout: a two-byte little-endian size, the kind byte, the value with its NUL, then a two-byte
  // zero terminator. For "a.txt", cb is 2 + 1 + 5 + 1 = 9 and 11 bytes are allocated.
  const size_t cb = 2 + 1 + value.size() + 1;
  auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(cb + 2));
  if (!bytes) return nullptr;
  bytes[0] = static_cast<BYTE>(cb & 0xFF);
  bytes[1] = static_cast<BYTE>(cb >> 8);
  bytes[2] = static_cast<BYTE>(kind);
  std::memcpy(bytes + 3, value.c_str(), value.size() + 1);
  bytes[cb] = bytes[cb + 1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(bytes);
}

std::string ClassesDefault(const std::string& key) { return ReadStringValue(HKEY_CLASSES_ROOT, key); }

// The desktop's items now: namespace classes in key order, then the Desktop folder's entries by name.
std::vector<DesktopItem> DesktopItems(DWORD flags) {
  std::vector<DesktopItem> items;
  HKEY ns;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDesktopNamespaceKey, 0, KEY_READ, &ns) == ERROR_SUCCESS) {
    for (DWORD i = 0;; ++i) {
      char name[256];
      // The size is in-out: the buffer's size going in, and the length of the name without its NUL
      // coming back.
      DWORD size = sizeof name;
      if (RegEnumKeyExA(ns, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      // Keys are enumerated until the first failure, but they become items only when folders are
      // asked for.
      if (flags & SHCONTF_FOLDERS) items.push_back({'N', std::string(name, size)});
    }
    RegCloseKey(ns);
  }
  // Errors are ignored, so a missing Desktop directory simply adds no file items.
  std::error_code ignored;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(MachinePath("Desktop"), ignored)) {
    const std::string name = WindowsNameOf(entry.path().filename().string());
    // A leading dot marks a hidden entry, kept only with SHCONTF_INCLUDEHIDDEN.
    if (!(flags & SHCONTF_INCLUDEHIDDEN) && name[0] == '.') continue;
    const bool folder = entry.is_directory(ignored);
    if ((folder && (flags & SHCONTF_FOLDERS)) || (!folder && (flags & SHCONTF_NONFOLDERS))) files.push_back(name);
  }
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    return CompareIgnoreCase(a, b) < 0;
  });
  for (std::string& name : files) items.push_back({'F', std::move(name)});
  return items;
}

class DesktopEnumerator : public Implements<PlatformObject, IEnumIDList> {
 public:
  explicit DesktopEnumerator(std::vector<DesktopItem> items) : items_(std::move(items)) {}
  // Hands out one item per call, whatever count is asked for; the position moves only once the
  // item has been made.
  HRESULT Next(ULONG, LPITEMIDLIST* rgelt, ULONG* fetched) override {
    return ComCall([&]() -> HRESULT {
      if (fetched) *fetched = 0;
      // At the end it returns S_FALSE with nothing fetched, which is what ends the loop in
      // FindDesktopItem.
      if (position_ >= items_.size()) return S_FALSE;
      if (!rgelt) return E_POINTER;
      rgelt[0] = MakeItem(items_[position_].kind, items_[position_].value);
      if (!rgelt[0]) return E_OUTOFMEMORY;
      ++position_;
      if (fetched) *fetched = 1;
      return S_OK;
    });
  }
  HRESULT Skip(ULONG celt) override {
    // Clamped to the end; S_FALSE when the skip reached or passed the last item.
    position_ = std::min(items_.size(), position_ + celt);
    return position_ < items_.size() ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumIDList** enumerator) override {
    if (enumerator) *enumerator = nullptr;
    return E_NOTIMPL;
  }

 private:
  std::vector<DesktopItem> items_;
  size_t position_ = 0;
};

class DesktopFolder : public Implements<PlatformObject, IShellFolder> {
 public:
  HRESULT ParseDisplayName(HWND, void*, char16_t*, ULONG*, LPITEMIDLIST*, ULONG*) override { return E_NOTIMPL; }
  // The items are read when the enumerator is made, so later changes to the registry or the
  // Desktop directory never reach it.
  HRESULT EnumObjects(HWND, DWORD flags, IEnumIDList** enumerator) override {
    return ComCall([&]() -> HRESULT {
      if (!enumerator) return E_POINTER;
      *enumerator = new DesktopEnumerator(DesktopItems(flags));
      (*enumerator)->AddRef();
      return S_OK;
    });
  }
  // A namespace class is bound as the shell binds it: made, and initialised with its item's ID list.
  HRESULT BindToObject(LPCITEMIDLIST item, void*, REFIID riid, void** object) override {
    // File items cannot be bound; the output is cleared before E_NOTIMPL.
    if (ReadDesktopItem(item).kind != 'N') {
      if (object) *object = nullptr;
      return E_NOTIMPL;
    }
    return ComCall([&]() -> HRESULT { return BindToDesktopItem(item, riid, object); });
  }
  HRESULT BindToStorage(LPCITEMIDLIST, void*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT CompareIDs(LPARAM, LPCITEMIDLIST, LPCITEMIDLIST) override { return E_NOTIMPL; }
  HRESULT CreateViewObject(HWND, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT GetAttributesOf(UINT, LPCITEMIDLIST*, ULONG*) override { return E_NOTIMPL; }
  HRESULT GetUIObjectOf(HWND, UINT, LPCITEMIDLIST*, REFIID, UINT*, void**) override { return E_NOTIMPL; }
  HRESULT GetDisplayNameOf(LPCITEMIDLIST item, DWORD, STRRET* name) override {
    return ComCall([&]() -> HRESULT {
      if (!name) return E_POINTER;
      DesktopItem desktop_item = ReadDesktopItem(item);
      if (!desktop_item.kind) return E_INVALIDARG;
      std::string text = DesktopItemName(desktop_item);
      name->uType = STRRET_CSTR;
      // Zeroing first keeps the copy terminated; names longer than MAX_PATH - 1 bytes are cut
      // there.
      std::memset(name->cStr, 0, sizeof name->cStr);
      std::memcpy(name->cStr, text.data(), std::min<size_t>(text.size(), MAX_PATH - 1));
      return S_OK;
    });
  }
  HRESULT SetNameOf(HWND, LPCITEMIDLIST, const char16_t*, DWORD, LPITEMIDLIST*) override { return E_NOTIMPL; }
};

}  // namespace

DesktopItem ReadDesktopItem(LPCITEMIDLIST item) {
  if (!item) return {};
  const auto* bytes = reinterpret_cast<const BYTE*>(item);
  const size_t cb = static_cast<size_t>(bytes[0] | (bytes[1] << 8));
  // An item is accepted only with at least four bytes, a known kind and its value's NUL as the
  // last byte; anything else reads as an empty item whose kind tests false. For cb 9 the value is
  // the 5 bytes after the kind.
  if (cb < 4 || (bytes[2] != 'N' && bytes[2] != 'F') || bytes[cb - 1] != 0) return {};
  return {static_cast<char>(bytes[2]), std::string(reinterpret_cast<const char*>(bytes + 3), cb - 4)};
}

std::string DesktopItemName(const DesktopItem& item) {
  if (item.kind == 'F') return item.value;
  if (item.kind != 'N') return "";
  // My Computer's class is named here directly; every other class takes the default value of its
  // CLSID key.
  if (EqualsIgnoreCase(item.value, kMyComputerClsid)) return "My Computer";
  return ClassesDefault("CLSID\\" + item.value);
}

std::string DesktopItemIcon(const DesktopItem& item) {
  if (item.kind == 'F') return "text-x-generic";
  if (item.kind != 'N') return "";
  if (EqualsIgnoreCase(item.value, kMyComputerClsid)) return "computer";
  std::string icon = ClassesDefault("CLSID\\" + item.value + "\\DefaultIcon");
  // A class without a DefaultIcon value shows the folder icon.
  return icon.empty() ? "folder" : icon;
}

}  // namespace emberbox::platform

using namespace emberbox::platform;

HRESULT SHGetDesktopFolder(IShellFolder** folder) {
  if (!folder) return E_INVALIDARG;
  *folder = new (std::nothrow) DesktopFolder;
  if (!*folder) return E_OUTOFMEMORY;
  (*folder)->AddRef();
  return S_OK;
}

HRESULT SHGetSpecialFolderLocation(HWND, int folder, LPITEMIDLIST* list) {
  if (!list) return E_INVALIDARG;
  *list = nullptr;
  if (folder == CSIDL_DESKTOP) {
    // The desktop itself is the empty ID list: only the two-byte zero terminator.
    auto* empty = static_cast<BYTE*>(CoTaskMemAlloc(2));
    if (!empty) return E_OUTOFMEMORY;
    empty[0] = empty[1] = 0;
    *list = reinterpret_cast<LPITEMIDLIST>(empty);
    return S_OK;
  }
  // Only the desktop and the drives, which map to My Computer's item, are known; every other CSIDL
  // is refused.
  if (folder != CSIDL_DRIVES) return E_INVALIDARG;
  *list = MakeItem('N', kMyComputerClsid);
  return *list ? S_OK : E_OUTOFMEMORY;
}
