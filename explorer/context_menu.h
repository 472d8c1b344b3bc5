// The context menus of the explorer's items, as the file manager builds them: a selection of files and
// folders gets the entries of the handlers registered for files and folders and the Send To submenu;
// the bin's icon gets its class's handlers' entries between the shell's own "Open" and "Properties".
// A chosen entry runs through its handler's InvokeCommand, so the questions it asks show as windows
// of the Qt backend.
#pragma once

#include <QPoint>
#include <memory>
#include <string>

#include "explorer/shell_item.h"
#include "platform/shell/context_menus.h"

class QWidget;

namespace emberbox::explorer {

// The shell's own commands on a desktop item's menu, above every handler's range.
inline constexpr UINT kOpenCommand = platform::kLastMenuCommand + 1;
inline constexpr UINT kPropertiesCommand = platform::kLastMenuCommand + 2;

// COM and OLE for the explorer's thread while an object of the shell is in use; uninitialising lets
// the loaded library go once its objects are gone.
class ShellThread {
 public:
  ShellThread() { OleInitialize(nullptr); }
  ~ShellThread() { OleUninitialize(); }
  ShellThread(const ShellThread&) = delete;
  ShellThread& operator=(const ShellThread&) = delete;
};

// The menu of `selection` (files and folders of a drive, or the bin's icon alone); null, with the
// reason, for a selection that has none (nothing, the bin's items, other desktop items). Build and
// use it within a ShellThread.
std::unique_ptr<platform::ShellContextMenu> BuildContextMenu(const Selection& selection, std::string* error);

// Runs handler command `id` of `menu` (an entry a handler added), then lets the menu and its handlers
// go; a failure is told in a message box, naming the entry. What the handler answered.
HRESULT InvokeMenuCommand(std::unique_ptr<platform::ShellContextMenu> menu, UINT id);

// Shows the menu of `selection` at `where` and runs the entry chosen. False when there is no menu.
bool ShowContextMenu(QWidget& owner, const Selection& selection, QPoint where);

// The bin's property sheet: the pages of the property-sheet handlers its class registers. A class
// with no pages to show says so in a message box.
void ShowProperties(const ShellItem& item);

}  // namespace emberbox::explorer
