// A browser window (class "CabinetWClass", its title the folder's name): My Computer's drives, a
// drive's folders and files by their host names, or the bin's items. A toolbar (Up, the address, the
// view's own buttons) and a status bar (the count of objects) that a hosted folder view may add to.
// Folders open in place; files open with the host's application for them. Drags out offer the files
// as text/uri-list; right clicks and drops go to the shell hooks (shell_hooks.h). The icon update's
// refresh, from any process, lists the items again, and so does a change of the mounts (mount_watcher.h).
// Deletes itself when closed.
//
// The bin is shown by its folder's own view (view_site.h), hosted in the window with the menus,
// toolbar buttons and status bar parts it merges; only while the folder makes no view are the bin's
// items listed as the other locations are. The menu bar holds the browser's File, Edit, View and Help.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "explorer/shell_item.h"
#include "platform/windows/windows.h"

struct IShellView;
struct IUnknown;

class QLineEdit;
class QStackedWidget;
class QToolBar;
class QTreeWidget;

namespace emberbox::explorer {

class BrowserView;
class ViewSite;

// Opens a file with the host's application for its type.
void OpenFile(const ShellItem& item);

class BrowserWindow : public QMainWindow {
 public:
  struct Location {
    enum class Kind { kMyComputer, kFolder, kBin } kind = Kind::kMyComputer;
    std::string path;  // a Windows folder path for kFolder
    std::string name;  // the title of My Computer and of the bin
    std::string icon;
  };
  static Location MyComputer(std::string name) { return {Location::Kind::kMyComputer, "", std::move(name), "computer"}; }
  static Location Folder(std::string path) { return {Location::Kind::kFolder, std::move(path), "", "folder"}; }
  static Location Bin(std::string name, std::string icon) {
    return {Location::Kind::kBin, "", std::move(name), std::move(icon)};
  }

  // The title of a window showing `location`: the name of My Computer and of the bin, a folder's path
  // in its host form. Other processes find the window by it (FindWindowA).
  static std::string TitleOf(const Location& location);

  explicit BrowserWindow(Location location);
  ~BrowserWindow() override;

  HWND handle() const { return handle_; }
  const Location& location() const { return location_; }
  const std::vector<ShellItem>& items() const { return items_; }
  QTreeWidget& view();
  QToolBar& toolbar() { return *toolbar_; }
  // Where folder views are hosted, with the toolbar, status bar and menus they merge into.
  ViewSite& site() { return *site_; }
  // The widget a hosted view is drawn in.
  QWidget& view_host() { return *view_host_; }
  // True while a folder's own view shows the location.
  bool HostsView() const;
  // Shows the location through `view`, a view of `folder` (the site takes its own references and
  // keeps the folder as long as the view); false when it made no window.
  bool HostView(IShellView* view, IUnknown* folder = nullptr);

  void Browse(Location location);
  void Refresh();
  // The mount table changed: My Computer lists the drives again, and a folder of a drive that went
  // away gives way to My Computer.
  void MountsChanged();
  void Open(const ShellItem& item);
  void Up();
  // Runs one of the browser's own commands (browser_menus.h).
  void Command(UINT id);

 private:
  std::string Title() const { return TitleOf(location_); }
  // Makes the site for the current toolbar kind (taking down the old one and its view).
  void MakeSite();
  // Shows the bin through its folder's view; false while the folder makes none.
  bool HostBinView();

  Location location_;
  std::vector<ShellItem> items_;
  BrowserView* view_;
  QStackedWidget* pages_;
  QWidget* view_host_;
  QToolBar* toolbar_;
  QLineEdit* address_;
  HWND handle_ = nullptr;
  std::unique_ptr<ViewSite> site_;
};

}  // namespace emberbox::explorer
