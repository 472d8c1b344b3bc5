/*
 * Routes right clicks and drops from the explorer's windows to one process-wide ShellHooks object,
 * created lazily as the handler hooks and replaceable through InstallShellHooks. Drops onto a
 * folder or drive go to DropIntoFolder. Local files dropped on the bin are converted to Windows
 * paths and handed to the bin's desktop item drop target. Errors from each drop are collected and
 * then shown together in one warning box. The handler hooks differ from the plain ones only in
 * showing the registered context menus.
 */
#include "explorer/shell_hooks.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <string>
#include <vector>

#include "explorer/context_menu.h"
#include "explorer/item_sources.h"
#include "platform/files/paths.h"
#include "platform/shell/desktop_drop.h"
#include "platform/ui/message_box.h"
#include "store/desktop_bin_item.h"

namespace emberbox::explorer {

namespace {

// The local files a drop carries.
std::vector<std::string> LocalFiles(const QMimeData& data) {
  // Non-local URLs are skipped, so a drop of only web links yields an empty list.
  std::vector<std::string> paths;
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  }
  return paths;
}

// Drops `host_paths` on the bin's desktop item through its drop target, which asks the send question
// as it does for the file manager; paths that cannot be dropped (missing, outside every drive) are
// left out, each with a line in `errors`. False when nothing was dropped or the target refused.
bool DropOnBin(const std::vector<std::string>& host_paths, std::vector<std::string>* errors) {
  std::vector<std::string> windows;
  for (const std::string& host : host_paths) {
    std::string path, error;
    // A broken symlink still counts: exists() follows links, so isSymLink() keeps a link whose
    // target is missing.
    if (!QFileInfo::exists(QString::fromStdString(host)) && !QFileInfo(QString::fromStdString(host)).isSymLink()) {
      errors->push_back(host + ": no such file or folder");
    } else if (!platform::HostToWindowsPath(host, &path, &error)) {
      errors->push_back(host + ": " + error);
    } else {
      windows.push_back(path);
    }
  }
  // With no usable path, the drop target is never reached and no send question appears.
  if (windows.empty()) return false;
  ShellThread thread;
  LPITEMIDLIST bin = store::FindBinItemID();
  // Returns before the drop, so the path errors gathered above are still reported alongside this
  // one.
  if (!bin) {
    errors->push_back("the bin is not on the desktop");
    return false;
  }
  const platform::DropOutcome outcome = platform::DropOnDesktopItem(bin, windows, MK_LBUTTON);
  // The item ID from FindBinItemID is freed right after the drop, on every path that obtained one.
  ILFree(bin);
  // E_ABORT adds no error line, yet it still returns false, because it does not count as
  // SUCCEEDED.
  if (FAILED(outcome.result) && outcome.result != E_ABORT) {
    errors->push_back("the drop failed: " + platform::HresultMessage(outcome.result));
  }
  return SUCCEEDED(outcome.result);
}

constexpr char kNotSent[] = "Some items could not be sent to the Emberbox:";

// Nothing is shown when there are no errors; otherwise each error follows the heading on its own
// line.
void TellDropErrors(const std::vector<std::string>& errors, std::string text) {
  if (errors.empty()) return;
  for (const std::string& error : errors) text += "\r" + error;
  MessageBoxA(nullptr, text.c_str(), "Emberbox", MB_OK | MB_ICONWARNING);
}

class PlainShellHooks : public ShellHooks {
 public:
  bool ContextMenu(QWidget&, const Selection&, QPoint) override { return false; }

  // Folder and drive targets come first; otherwise only the bin accepts a drop, and only when it
  // carries local files.
  bool AcceptsDrop(const ShellItem* target, const QMimeData& data) override {
    if (IsFolderTarget(target)) return AcceptsFolderDrop(target->path, data);
    return target && IsBin(*target) && !LocalFiles(data).empty();
  }

  bool Drop(QWidget&, const ShellItem* target, const QMimeData& data, QPoint, DropMode mode) override {
    // The acceptance check is repeated here, so a drop that AcceptsDrop would refuse takes no
    // action.
    if (!AcceptsDrop(target, data)) return false;
    std::vector<std::string> errors;
    const bool folder = IsFolderTarget(target);
    const bool taken = folder ? DropIntoFolder(target->path, data, mode, &errors) : DropOnBin(LocalFiles(data), &errors);
    TellDropErrors(errors, folder ? "Some items could not be dropped here:" : kNotSent);
    return taken;
  }
};

// The hooks of the file manager: the handlers' context menus, and drops on the bin as the plain ones.
class HandlerShellHooks : public PlainShellHooks {
 public:
  bool ContextMenu(QWidget& owner, const Selection& selection, QPoint where) override {
    return ShowContextMenu(owner, selection, where);
  }
};

// A function-local static, so the handler hooks are created on first use, and InstallShellHooks
// replaces that same pointer.
std::unique_ptr<ShellHooks>& Installed() {
  static std::unique_ptr<ShellHooks> hooks = MakeHandlerShellHooks();
  return hooks;
}

}  // namespace

// Items whose path is empty are excluded even if they are folders or drives, since there is
// nothing to drop into.
bool IsFolderTarget(const ShellItem* target) {
  return target && (target->kind == ShellItem::Kind::kFolder || target->kind == ShellItem::Kind::kDrive) &&
         !target->path.empty();
}

bool DropFilesOnBin(const std::vector<std::string>& host_paths) {
  std::vector<std::string> errors;
  const bool taken = DropOnBin(host_paths, &errors);
  TellDropErrors(errors, kNotSent);
  return taken;
}

std::unique_ptr<ShellHooks> MakePlainShellHooks() { return std::make_unique<PlainShellHooks>(); }

std::unique_ptr<ShellHooks> MakeHandlerShellHooks() { return std::make_unique<HandlerShellHooks>(); }

ShellHooks& CurrentShellHooks() { return *Installed(); }

void InstallShellHooks(std::unique_ptr<ShellHooks> hooks) { Installed() = std::move(hooks); }

}  // namespace emberbox::explorer
