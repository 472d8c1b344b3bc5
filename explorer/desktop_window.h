// The desktop: the window "Program Manager" (class "Progman") that shows the desktop folder's items
// as large icons, the bin's empty or full as the registry says. A double click opens an item in a
// browser window; a right click and a drop go to the shell hooks (shell_hooks.h). The icon update's
// refresh, from any process, lists the items again.
#pragma once

#include <QListWidget>
#include <QWidget>
#include <vector>

#include "explorer/shell_item.h"
#include "platform/windows/windows.h"

namespace emberbox::explorer {

class DesktopView;

class DesktopWindow : public QWidget {
 public:
  DesktopWindow();
  ~DesktopWindow() override;

  HWND handle() const { return handle_; }
  // Lists the desktop's items again.
  void Refresh();

  const std::vector<ShellItem>& items() const { return items_; }
  // The item called `name`, and where its icon is drawn (in the view's coordinates); null when none.
  const ShellItem* Find(const std::string& name) const;
  QRect IconRect(const std::string& name) const;
  QListWidget& view();

  // Opens an item: My Computer, a drive or a folder in a browser window, the bin in a browser window
  // of its items.
  void Open(const ShellItem& item);

 private:
  DesktopView* view_;
  std::vector<ShellItem> items_;
  HWND handle_ = nullptr;
};

}  // namespace emberbox::explorer
