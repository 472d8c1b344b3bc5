// Where the shell's handlers plug into the explorer's windows: the context menu of a selection, and
// data dropped onto an item (or onto a window's background, with no target item). The desktop and
// every browser window call the one installed hooks object; nothing else decides what a right click
// or a drop does.
//
// The plain hooks that the explorer starts with have no context menus and take a drop of files
// (text/uri-list) onto the bin's item only, sending them to the bin.
#pragma once

#include <QPoint>
#include <memory>

#include "explorer/shell_item.h"

class QMimeData;
class QWidget;

namespace emberbox::explorer {

class ShellHooks {
 public:
  virtual ~ShellHooks() = default;

  // A person asked for the context menu of `selection` in `owner`, at `where` (global coordinates).
  // False when there is none to show.
  virtual bool ContextMenu(QWidget& owner, const Selection& selection, QPoint where) = 0;

  // Whether `data` may be dropped on `target` (null: the window's background).
  virtual bool AcceptsDrop(const ShellItem* target, const QMimeData& data) = 0;
  // `data` was dropped on `target`; true when it was taken.
  virtual bool Drop(QWidget& owner, const ShellItem* target, const QMimeData& data, QPoint where) = 0;
};

std::unique_ptr<ShellHooks> MakePlainShellHooks();

// The hooks every window calls; the plain ones until others are installed.
ShellHooks& CurrentShellHooks();
void InstallShellHooks(std::unique_ptr<ShellHooks> hooks);

}  // namespace emberbox::explorer
