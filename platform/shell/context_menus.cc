/*
 * Builds shell context menus from registry-listed handler classes. Each handler is created,
 * initialised with a data object for the selection, and asked for entries in a command range that
 * starts at next_id_. Invoke later maps a chosen id back to its owner, first among the Send To
 * entries and then among the handler ranges. Handler and Send To ids share the one counter
 * next_id_, so each id has a single owner. The builder functions hold a data object only while the
 * handlers initialise, and the menu keeps a reference to each handler until its destructor
 * releases them.
 */
#include "platform/shell/context_menus.h"

#include <algorithm>
#include <cstring>

#include "platform/com/drop_files.h"
#include "platform/files/file_attributes.h"
#include "platform/registry/registry.h"
#include "platform/shell/send_to.h"
#include "platform/shell/shell_desktop.h"
#include "platform/shell/shell_link.h"

namespace emberbox::platform {

namespace {

// The text of an item without its '&' marks ("&&" stands for one '&').
std::string PlainText(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      // "&&" yields one '&', and a lone '&' at the end of the text is dropped. For example, "Save
      // && &Quit" becomes "Save & Quit".
      if (i + 1 < text.size()) plain += text[++i];
      continue;
    }
    plain += text[i];
  }
  return plain;
}

UINT FindIn(HMENU menu, const std::string& text, int depth) {
  // The depth limit stops the search in a menu whose submenus nest more than 16 levels deep.
  if (depth > 16) return 0;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    if (GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR) continue;
    if (HMENU sub = GetSubMenu(menu, i)) {
      // A submenu is searched in place of its own text, so the "Send To" item itself can never
      // match, only its entries can.
      if (UINT id = FindIn(sub, text, depth + 1)) return id;
      continue;
    }
    char buffer[512];
    GetMenuStringA(menu, i, buffer, sizeof buffer, MF_BYPOSITION);
    if (PlainText(buffer) == text) return GetMenuItemID(menu, i);
  }
  return 0;
}

// Makes each handler class, initialises it with `data` and adds it to the menu; a class that cannot be
// made, is no context-menu handler or fails Initialize is left out.
void AddHandlers(ShellContextMenu& menu, const std::vector<CLSID>& classes, IDataObject* data, UINT flags) {
  for (const CLSID& class_id : classes) {
    IShellExtInit* init = nullptr;
    if (FAILED(CoCreateInstance(class_id, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit,
                                reinterpret_cast<void**>(&init)))) {
      continue;
    }
    IContextMenu* handler = nullptr;
    // A handler is kept only when Initialize succeeds and it also exposes IContextMenu. The
    // IShellExtInit reference is released either way, and the IContextMenu reference passes to the
    // menu.
    if (SUCCEEDED(init->Initialize(nullptr, data, nullptr))) {
      init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&handler));
    }
    init->Release();
    if (handler) menu.AddHandler(class_id, handler, flags);
  }
}

}  // namespace

IDataObject* ItemDataObject(LPCITEMIDLIST item) {
  const UINT size = ILGetSize(item);
  // Layout: count (1), the parent list's offset (12 with a 4-byte UINT), and the item's offset
  // (14). Then come two zero bytes, the empty desktop list, and the item's own ID list with its
  // terminator, which ILGetSize includes.
  std::string block(3 * sizeof(UINT), '\0');
  const UINT count = 1, parent = static_cast<UINT>(block.size()), child = parent + 2;
  std::memcpy(&block[0], &count, sizeof count);
  std::memcpy(&block[sizeof(UINT)], &parent, sizeof parent);
  std::memcpy(&block[2 * sizeof(UINT)], &child, sizeof child);
  block.append(2, '\0');
  block.append(reinterpret_cast<const char*>(item), size);
  return CreateDataObject({{static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Shell IDList Array")), block}});
}

ShellContextMenu::ShellContextMenu() : menu_(CreatePopupMenu()) {}

ShellContextMenu::~ShellContextMenu() {
  for (Handler& handler : handlers_) handler.menu->Release();
  DestroyMenu(menu_);
}

std::vector<CLSID> ShellContextMenu::Handlers() const {
  std::vector<CLSID> classes;
  for (const Handler& handler : handlers_) classes.push_back(handler.class_id);
  return classes;
}

void ShellContextMenu::AddHandler(const CLSID& class_id, IContextMenu* handler, UINT flags) {
  // GetMenuItemCount returns -1 on failure, so the clamp makes the handler insert at position 0 in
  // that case.
  const int at = std::max(GetMenuItemCount(menu_), 0);
  const HRESULT hr = handler->QueryContextMenu(menu_, static_cast<UINT>(at), next_id_, kLastMenuCommand, flags);
  // A success code's low word is the number of command ids the handler used.
  const UINT used = SUCCEEDED(hr) ? static_cast<UINT>(hr & 0xFFFF) : 0;
  handlers_.push_back({class_id, handler, next_id_, used});
  next_id_ += used;
}

void ShellContextMenu::AddSendTo(const std::vector<std::string>& paths) {
  const std::vector<SendToLink> links = SendToLinks();
  if (links.empty()) return;
  HMENU submenu = CreatePopupMenu();
  for (const SendToLink& link : links) {
    AppendMenuA(submenu, MF_STRING, next_id_, link.name.c_str());
    // Each link takes the next free id, after any handler ranges already given out.
    send_to_.push_back({next_id_++, link.path});
  }
  AppendMenuA(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), kSendToMenuText);
  // Only the last call's paths are kept; every Send To entry sends these.
  send_to_paths_ = paths;
}

HRESULT ShellContextMenu::Invoke(UINT id, HWND owner) {
  for (const SendToCommand& command : send_to_) {
    // Send To ids are checked first, and the result of sending through the link is returned as it
    // is.
    if (command.id == id) return SendThroughLink(command.link, send_to_paths_, nullptr).result;
  }
  for (Handler& handler : handlers_) {
    // The test is written as a subtraction, so it never computes first + count. The verb is the
    // offset within the range: id 2 in a range starting at 1 is verb 1.
    if (id < handler.first || id - handler.first >= handler.count) continue;
    CMINVOKECOMMANDINFO info{sizeof(CMINVOKECOMMANDINFO), 0, owner, MAKEINTRESOURCEA(id - handler.first),
                             nullptr, nullptr, SW_SHOWNORMAL, 0, nullptr};
    return handler.menu->InvokeCommand(&info);
  }
  return E_INVALIDARG;
}

UINT ShellContextMenu::FindCommand(const std::string& text) const { return FindIn(menu_, text, 0); }

std::vector<CLSID> ContextMenuHandlers(const std::string& key) { return ShellExHandlers(key, "ContextMenuHandlers"); }

std::vector<CLSID> ShellExHandlers(const std::string& key, const std::string& kind) {
  std::vector<CLSID> classes;
  const std::string handlers = key + "\\ShellEx\\" + kind;
  HKEY opened;
  // A missing key gives an empty list, not an error.
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, handlers.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return classes;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD size = sizeof name;
    const LSTATUS status = RegEnumKeyExA(opened, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    // A subkey name longer than the 255-character buffer is skipped and enumeration moves on to
    // the next index.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) break;
    auto class_id = GuidFromString(ReadStringValue(HKEY_CLASSES_ROOT, handlers + "\\" + name));
    // The default value wins; the subkey's own name is used only when that value does not parse as
    // a GUID. A subkey that gives no GUID either way is ignored, and a class already listed is not
    // added again.
    if (!class_id) class_id = GuidFromString(name);
    if (class_id && std::find(classes.begin(), classes.end(), *class_id) == classes.end()) classes.push_back(*class_id);
  }
  RegCloseKey(opened);
  return classes;
}

std::unique_ptr<ShellContextMenu> BuildFileContextMenu(const std::vector<std::string>& paths, UINT flags,
                                                       std::string* error) {
  if (paths.empty()) {
    if (error) *error = "nothing is selected";
    return nullptr;
  }
  bool files = false, folders = false;
  for (const std::string& path : paths) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (error) *error = path + ": no such file or folder";
      return nullptr;
    }
    (attributes & FILE_ATTRIBUTE_DIRECTORY ? folders : files) = true;
  }
  std::vector<CLSID> classes;
  if (files) classes = ContextMenuHandlers("*");
  if (folders) {
    // Folder handlers come after file handlers, and a class already taken for files is skipped, so
    // it is initialised and queried once.
    for (const CLSID& class_id : ContextMenuHandlers("Folder")) {
      if (std::find(classes.begin(), classes.end(), class_id) == classes.end()) classes.push_back(class_id);
    }
  }
  auto menu = std::make_unique<ShellContextMenu>();
  IDataObject* data = CreatePathDataObject(paths, DropForm::kAnsi);
  if (!data) {
    if (error) *error = "out of memory";
    return nullptr;
  }
  AddHandlers(*menu, classes, data, flags);
  // The menu's own release of the data object comes after all handlers have initialised. Any
  // handler that needs it later must keep its own reference.
  data->Release();
  // Send To is added last, so its ids follow every handler range.
  menu->AddSendTo(paths);
  return menu;
}

std::unique_ptr<ShellContextMenu> BuildDesktopItemContextMenu(LPCITEMIDLIST item, UINT flags, std::string* error) {
  const DesktopItem named = ReadDesktopItem(item);
  // Only an item of kind 'N' whose value parses as a GUID counts as a namespace class.
  const auto class_id = named.kind == 'N' ? GuidFromString(named.value) : std::nullopt;
  if (!class_id) {
    if (error) *error = "the item is no namespace class";
    return nullptr;
  }
  auto menu = std::make_unique<ShellContextMenu>();
  const std::vector<CLSID> classes = ContextMenuHandlers("CLSID\\" + named.value);
  // Registered handlers take precedence, and the folder's own menu is used only when the class
  // lists none.
  if (!classes.empty()) {
    IDataObject* data = ItemDataObject(item);
    if (!data) {
      if (error) *error = "out of memory";
      return nullptr;
    }
    AddHandlers(*menu, classes, data, flags);
    data->Release();
    return menu;
  }
  IShellFolder* folder = nullptr;
  if (SUCCEEDED(BindToDesktopItem(item, IID_IShellFolder, reinterpret_cast<void**>(&folder)))) {
    IContextMenu* handler = nullptr;
    LPCITEMIDLIST items[] = {item};
    if (SUCCEEDED(folder->GetUIObjectOf(nullptr, 1, items, IID_IContextMenu, nullptr,
                                        reinterpret_cast<void**>(&handler)))) {
      menu->AddHandler(*class_id, handler, flags);
    }
    folder->Release();
  }
  // If binding or GetUIObjectOf fails, the caller still gets a non-null but empty menu.
  return menu;
}

}  // namespace emberbox::platform
