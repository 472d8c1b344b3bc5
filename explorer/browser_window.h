// A browser window (class "CabinetWClass", its title the folder's name): My Computer's drives, a
// drive's folders and files by their host names, or the bin's items. A toolbar (Up, the address, the
// view's own buttons) and a status bar (the count of objects) that a hosted folder view may add to.
// Folders open in place; files open with the host's application for them. Drags out offer the files
// as text/uri-list; right clicks and drops go to the shell hooks (shell_hooks.h). The icon update's
// refresh, from any process, lists the items again. Deletes itself when closed.
#pragma once

#include <QMainWindow>
#include <string>
#include <vector>

#include "explorer/shell_item.h"
#include "platform/windows/windows.h"

class QLineEdit;
class QToolBar;
class QTreeWidget;

namespace emberbox::explorer {

class BrowserView;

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

  explicit BrowserWindow(Location location);
  ~BrowserWindow() override;

  HWND handle() const { return handle_; }
  const Location& location() const { return location_; }
  const std::vector<ShellItem>& items() const { return items_; }
  QTreeWidget& view();
  QToolBar& toolbar() { return *toolbar_; }

  void Browse(Location location);
  void Refresh();
  void Open(const ShellItem& item);
  void Up();

 private:
  std::string Title() const;

  Location location_;
  std::vector<ShellItem> items_;
  BrowserView* view_;
  QToolBar* toolbar_;
  QLineEdit* address_;
  HWND handle_ = nullptr;
};

}  // namespace emberbox::explorer
