// Context menus, built as the file manager builds them: from the context-menu handlers the registry
// names for what is selected, each a COM object made through CoCreateInstance, initialised with the
// selection, asked for its entries in a command range of its own, and called back with the command
// that was chosen. A GUI host draws the menu (platform/windows/menus.h says how to walk it) and hands
// the chosen id back; the command line prints it and chooses by text.
//
// The handlers of files are the subkeys of HKEY_CLASSES_ROOT\*\ShellEx\ContextMenuHandlers, those of
// folders the subkeys of Folder\ShellEx\ContextMenuHandlers, those of a desktop item its class's
// CLSID\{X}\ShellEx\ContextMenuHandlers; a subkey names the handler's class by its default value, or
// by its own name when that value is no class id. A handler that cannot be made or fails Initialize is
// left out, as the shell leaves it out. A class named twice is asked once.
//
// A menu of files also gets the shell's "Send To" submenu, one entry per link in the user's Send To
// folder (send_to.h). Used on one thread, which has COM initialised.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/shell/shell_extension.h"

namespace emberbox::platform {

// The text of the shell's Send To submenu.
inline constexpr char kSendToMenuText[] = "Send To";

class ShellContextMenu {
 public:
  ShellContextMenu();
  // Releases every handler and destroys the menu.
  ~ShellContextMenu();
  ShellContextMenu(const ShellContextMenu&) = delete;
  ShellContextMenu& operator=(const ShellContextMenu&) = delete;

  // The menu, the shell's until this object goes.
  HMENU menu() const { return menu_; }
  // The class ids of the handlers that were asked for entries, in the order asked.
  std::vector<CLSID> Handlers() const;

  // Runs command `id` of the menu: the handler whose range holds it gets InvokeCommand with the
  // command's offset; an entry of the Send To submenu sends the selection through its link. What the
  // handler answers; E_INVALIDARG for an id no one owns.
  HRESULT Invoke(UINT id, HWND owner = nullptr);
  // The id of the first item (depth first) whose text, without its '&' marks, is `text`; 0 when
  // none has it.
  UINT FindCommand(const std::string& text) const;

  // Building: asks `handler` (already initialised; the menu takes the reference) for its entries at
  // the end of the menu, in the next free command range.
  void AddHandler(const CLSID& class_id, IContextMenu* handler, UINT flags);
  // Adds the Send To submenu, whose entries send `paths` (Windows paths) through their links.
  void AddSendTo(const std::vector<std::string>& paths);

 private:
  struct Handler {
    CLSID class_id;
    IContextMenu* menu;
    UINT first;
    UINT count;
  };
  struct SendToCommand {
    UINT id;
    std::string link;  // the link's Windows path
  };
  HMENU menu_;
  UINT next_id_ = 1;
  std::vector<Handler> handlers_;
  std::vector<SendToCommand> send_to_;
  std::vector<std::string> send_to_paths_;
};

// The highest command id a menu gives out.
inline constexpr UINT kLastMenuCommand = 0x7FFF;

// The handler classes registered under HKEY_CLASSES_ROOT\`key`\ShellEx\ContextMenuHandlers, in key
// order.
std::vector<CLSID> ContextMenuHandlers(const std::string& key);
// The same for any kind of handler under ShellEx (ContextMenuHandlers, PropertySheetHandlers...).
std::vector<CLSID> ShellExHandlers(const std::string& key, const std::string& kind);

// The shell's data object of one desktop item, "Shell IDList Array": the count, the offsets of the
// parent's ID list and of the item's, then the lists (the parent is the desktop, the empty list).
// Null when out of memory; the caller releases it.
IDataObject* ItemDataObject(LPCITEMIDLIST item);

// The context menu of a selection of files and folders (Windows paths): the handlers of "*" when the
// selection holds a file, of "Folder" when it holds a folder, each initialised with a data object of
// the paths (CF_HDROP), then the Send To submenu. Null, with the reason, when the selection is empty
// or a path names nothing.
std::unique_ptr<ShellContextMenu> BuildFileContextMenu(const std::vector<std::string>& paths, UINT flags,
                                                       std::string* error);

// The context menu of a desktop item (a namespace class): its class's handlers, each initialised with
// a data object naming the item; when the class registers none, the menu its folder hands out through
// GetUIObjectOf. Null, with the reason, for an item that is no namespace class.
std::unique_ptr<ShellContextMenu> BuildDesktopItemContextMenu(LPCITEMIDLIST item, UINT flags, std::string* error);

}  // namespace emberbox::platform
