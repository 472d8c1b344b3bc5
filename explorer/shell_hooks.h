// Where the shell's handlers plug into the explorer's windows: the context menu of a selection, and
// data dropped onto an item (or onto a window's background, with no target item). The desktop and
// every browser window call the one installed hooks object; nothing else decides what a right click
// or a drop does.
//
// The plain hooks have no context menus. They take a drop of files (text/uri-list) onto the bin's item,
// dropping them on the bin's drop target (desktop_drop.h), which asks the send question as it does for
// the file manager; and a drop onto a folder or drive (an item, or the background of a window showing
// that folder) moves the files into it, or copies them for a copy drop (folder_drop.h). The handler hooks the explorer starts with add the context menus of the
// registered handlers (context_menu.h).
#pragma once

#include <QPoint>
#include <memory>
#include <string>
#include <vector>

#include "explorer/folder_drop.h"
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

  // Whether `data` may be dropped on `target` (null: the window's background; a window showing a folder
  // passes the folder itself as the target of its background).
  virtual bool AcceptsDrop(const ShellItem* target, const QMimeData& data) = 0;
  // `data` was dropped on `target`, as a move or (Ctrl held) a copy; true when it was taken.
  virtual bool Drop(QWidget& owner, const ShellItem* target, const QMimeData& data, QPoint where, DropMode mode) = 0;
};

// True for a target that files are moved into: a folder or a drive of a drive.
bool IsFolderTarget(const ShellItem* target);

// Drops the host files `host_paths` on the bin's desktop item, as a drop onto its icon does (a desktop
// launcher's drop): the bin's drop target asks the send question; what cannot be dropped is told in a
// message box. False when nothing was sent.
bool DropFilesOnBin(const std::vector<std::string>& host_paths);

std::unique_ptr<ShellHooks> MakePlainShellHooks();
std::unique_ptr<ShellHooks> MakeHandlerShellHooks();

// The hooks every window calls; the handler hooks until others are installed.
ShellHooks& CurrentShellHooks();
void InstallShellHooks(std::unique_ptr<ShellHooks> hooks);

}  // namespace emberbox::explorer
