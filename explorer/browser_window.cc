/*
 * A main window browsing My Computer, a folder or the bin: Browse records the location, sets the
 * titles and releases any hosted view, then for the bin tries to host a shell view in view_host_
 * through the ViewSite, otherwise shows BrowserView, a QTreeWidget that Refresh fills from items_.
 * Each row stores its index into items_, so the list and the rows are rebuilt together. Site
 * commands and F5 go through Command; switching the toolbar kind makes a new site and browses
 * again so the view merges into the new toolbar. Mount changes refresh the list or leave a folder
 * whose drive went.
 */
#include "explorer/browser_window.h"

#include <QAction>
#include <algorithm>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

#include "explorer/mount_watcher.h"
#include "explorer/context_menu.h"
#include "explorer/item_drag.h"
#include "explorer/item_sources.h"
#include "explorer/shell_hooks.h"
#include "explorer/shell_window.h"
#include "explorer/toolbar_setting.h"
#include "explorer/view_site.h"
#include "platform/files/drives.h"
#include "platform/files/host_names.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt/icons.h"

namespace emberbox::explorer {

namespace {
// Row data holding the row's index into items_.
constexpr int kItemRole = Qt::UserRole;
}

void OpenFile(const ShellItem& item) {
  // Items without a host path are not opened.
  if (!item.host_path.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(item.host_path)));
}

// The list of a browser window, with the drags and drops and the context menus of its items.
class BrowserView : public QTreeWidget {
 public:
  BrowserView(BrowserWindow& browser, QWidget* parent) : QTreeWidget(parent), browser_(browser) {
    setObjectName(QStringLiteral("BrowserView"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setIconSize(QSize(16, 16));
  }

  const ShellItem* ItemOf(QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    // An index outside items_ gives null.
    const int index = item->data(0, kItemRole).toInt();
    return index >= 0 && index < static_cast<int>(browser_.items().size()) ? &browser_.items()[index] : nullptr;
  }
  Selection Selected() const {
    Selection selection;
    for (QTreeWidgetItem* item : selectedItems()) {
      if (const ShellItem* shell_item = ItemOf(item)) selection.push_back(*shell_item);
    }
    return selection;
  }

 protected:
  // What a drop at `point` goes to: a folder or drive item under it; elsewhere in a window showing a
  // folder, that folder; otherwise the item under it (or none), as everywhere.
  const ShellItem* DropTargetAt(QPoint point) {
    // Dropping on a file row in a folder window targets that folder; in My Computer or the bin,
    // empty space gives null. here_ is a member so the returned pointer outlives the call; each
    // call rebuilds it.
    const ShellItem* item = ItemOf(itemAt(point));
    if (IsFolderTarget(item)) return item;
    if (browser_.location().kind != BrowserWindow::Location::Kind::kFolder) return item;
    here_ = ShellItem{ShellItem::Kind::kFolder, "", "folder", browser_.location().path, "", {}};
    return &here_;
  }

  // Rows with no item behind them are left out of the drag.
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& chosen) const override {
    Selection selection;
    for (QTreeWidgetItem* item : chosen) {
      if (const ShellItem* shell_item = ItemOf(item)) selection.push_back(*shell_item);
    }
    return DragDataOf(selection);
  }
  QStringList mimeTypes() const override { return {QStringLiteral("text/uri-list")}; }
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
  // Every drag may enter; dragMoveEvent decides by position.
  void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
  void dragMoveEvent(QDragMoveEvent* event) override { DragOver(*event, DropTargetAt(event->position().toPoint())); }
  void dropEvent(QDropEvent* event) override {
    Dropped(*this, *event, DropTargetAt(event->position().toPoint()));
    // The folder shows what arrived once the drop is over.
    if (event->isAccepted() && browser_.location().kind == BrowserWindow::Location::Kind::kFolder) {
      // Refresh clears and refills the tree, so it is queued to run after this drop event returns.
      QMetaObject::invokeMethod(this, [this] { browser_.Refresh(); }, Qt::QueuedConnection);
    }
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    // The event's position is the widget's; itemAt wants the viewport's. Right-clicking an
    // unselected row makes it current first; empty space gives an empty selection.
    QTreeWidgetItem* at = itemAt(viewport()->mapFrom(this, event->pos()));
    if (at && !at->isSelected()) setCurrentItem(at);
    CurrentShellHooks().ContextMenu(*this, at ? Selected() : Selection{}, event->globalPos());
  }

 private:
  BrowserWindow& browser_;
  ShellItem here_;  // the window's own folder as a drop target
};

BrowserWindow::BrowserWindow(Location location) : location_(std::move(location)) {
  setObjectName(QStringLiteral("CabinetWClass"));
  setAttribute(Qt::WA_DeleteOnClose);
  // The browser's own actions (Up, Refresh, the address) go in before the site, so a view's
  // buttons come after them.
  toolbar_ = addToolBar(QStringLiteral("Standard"));
  toolbar_->setObjectName(QStringLiteral("StandardBar"));
  toolbar_->setMovable(false);
  QAction* up = toolbar_->addAction(style()->standardIcon(QStyle::SP_FileDialogToParent), QStringLiteral("Up"));
  up->setObjectName(QStringLiteral("Up"));
  connect(up, &QAction::triggered, this, [this] { Up(); });
  QAction* refresh = toolbar_->addAction(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Refresh"));
  connect(refresh, &QAction::triggered, this, [this] { Refresh(); });
  address_ = new QLineEdit(this);
  address_->setObjectName(QStringLiteral("Address"));
  address_->setReadOnly(true);
  toolbar_->addWidget(address_);
  pages_ = new QStackedWidget(this);
  view_ = new BrowserView(*this, pages_);
  view_host_ = new QWidget(pages_);
  view_host_->setObjectName(QStringLiteral("ViewHost"));
  pages_->addWidget(view_);
  pages_->addWidget(view_host_);
  setCentralWidget(pages_);
  menuBar()->setObjectName(QStringLiteral("MenuBar"));
  auto* refresh_key = new QShortcut(QKeySequence(Qt::Key_F5), this);
  connect(refresh_key, &QShortcut::activated, this, [this] { Command(kRefreshCommand); });
  connect(view_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    if (const ShellItem* shell_item = view_->ItemOf(item)) Open(*shell_item);
  });
  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  resize(760, 440);
  // handle_ must exist before MakeSite, which gives it to the site.
  handle_ = CreateShellWindow(*this, "CabinetWClass", Title(), [this] { Refresh(); });
  new MountWatcher(this, [this] { MountsChanged(); });
  MakeSite();
  Browse(location_);
}

BrowserWindow::~BrowserWindow() {
  // The site goes before the window it was made with.
  site_.reset();
  if (handle_) DestroyWindow(handle_);
}

void BrowserWindow::MakeSite() {
  // The old site is destroyed before a new one is made over the same toolbar, status bar and
  // menus.
  site_.reset();
  site_ = std::make_unique<ViewSite>(handle_, *toolbar_, *statusBar(), *menuBar(), *view_host_, CurrentToolbarKind(),
                                     [this](UINT id) { Command(id); });
}

bool BrowserWindow::HostsView() const { return site_ && site_->view(); }

bool BrowserWindow::HostBinView() {
  // The view lives on after this call; the site keeps the thread's OLE up while it does.
  ShellThread thread;
  IShellFolder* folder = nullptr;
  IShellView* view = nullptr;
  // On failure nothing is hosted and Browse falls back to the list; either way the local
  // references are released after HostView.
  if (FAILED(CreateBinView(handle_, &folder, &view))) return false;
  const bool hosted = HostView(view, folder);
  view->Release();
  folder->Release();
  return hosted;
}

// On failure the list page comes back.
bool BrowserWindow::HostView(IShellView* view, IUnknown* folder) {
  pages_->setCurrentWidget(view_host_);
  if (site_->Host(view, folder)) return true;
  pages_->setCurrentWidget(view_);
  return false;
}

void BrowserWindow::Command(UINT id) {
  switch (id) {
    // Unknown ids are ignored.
    case kCloseCommand: close(); break;
    case kUpCommand: Up(); break;
    case kRefreshCommand:
      // With a hosted view, F5 asks the view itself to refresh.
      if (HostsView()) {
        site_->view()->Refresh();
      } else {
        Refresh();
      }
      break;
    case kClassicToolbarCommand:
    case kViewsToolbarCommand:
      StoreToolbarKind(id == kClassicToolbarCommand ? ToolbarKind::kClassic : ToolbarKind::kViews);
      // The toolbar is made afresh, and the view merges into the new one.
      MakeSite();
      Browse(location_);
      break;
    case kAboutCommand:
      QMessageBox::about(this, QStringLiteral("About Emberbox Explorer"),
                         QStringLiteral("Emberbox Explorer\nThe desktop shell of the Emberbox secure-delete bin."));
      break;
    default: break;
  }
}

QTreeWidget& BrowserWindow::view() { return *view_; }

std::string BrowserWindow::TitleOf(const Location& location) {
  // Non-folder locations use their name; folders the host form of their path.
  if (location.kind != Location::Kind::kFolder) return location.name;
  return platform::HostFormOfPath(location.path);
}

void BrowserWindow::Browse(Location location) {
  location_ = std::move(location);
  const QString title = QString::fromStdString(Title());
  setWindowTitle(title);
  setWindowIcon(platform::ui::qt::IconFor(location_.icon));
  address_->setText(title);
  if (handle_) platform::SetWindowTitle(handle_, Title());
  // Any hosted view goes before the new location is shown; the menu state marks whether it is a
  // folder and keeps the toolbar choice.
  site_->Release();
  site_->SetMenuState({location_.kind == Location::Kind::kFolder, site_->menu_state().toolbar});
  if (location_.kind == Location::Kind::kBin && HostBinView()) {
    // The list is emptied so no stale rows sit behind the hosted view.
    items_.clear();
    view_->clear();
    statusBar()->clearMessage();
    return;
  }
  // Any other kind, or a bin view that could not be hosted, shows the list with its kind's
  // columns.
  pages_->setCurrentWidget(view_);
  std::vector<std::string> columns;
  switch (location_.kind) {
    case Location::Kind::kMyComputer: columns = {"Name", "Folder", "Type"}; break;
    case Location::Kind::kFolder: columns = FolderColumns(); break;
    case Location::Kind::kBin: columns = BinColumns(); break;
  }
  QStringList headers;
  for (const std::string& column : columns) headers << QString::fromStdString(column);
  view_->setHeaderLabels(headers);
  Refresh();
}

void BrowserWindow::Refresh() {
  if (HostsView()) {
    site_->Refresh();
    return;
  }
  std::string error;
  switch (location_.kind) {
    case Location::Kind::kMyComputer: items_ = ListDrives(); break;
    case Location::Kind::kBin: items_ = ListBin(); break;
    case Location::Kind::kFolder:
      // On a folder error the status shows the error in place of the count, and the rows are built
      // from whatever ListFolder left in items_.
      if (!ListFolder(location_.path, &items_, &error)) statusBar()->showMessage(QString::fromStdString(error));
      break;
  }
  view_->clear();
  for (size_t i = 0; i < items_.size(); ++i) {
    QStringList texts{QString::fromStdString(items_[i].name)};
    for (const std::string& detail : items_[i].details) texts << QString::fromStdString(detail);
    auto* row = new QTreeWidgetItem(texts);
    row->setIcon(0, platform::ui::qt::IconFor(items_[i].icon));
    row->setData(0, kItemRole, static_cast<int>(i));
    view_->addTopLevelItem(row);
  }
  // Every column as wide as its header and its texts; the names at least a good part of the window.
  for (int column = 0; column < view_->columnCount(); ++column) view_->resizeColumnToContents(column);
  // Column 0 is at least 220 pixels, even for short names.
  view_->setColumnWidth(0, std::max(view_->columnWidth(0), 220));
  if (error.empty()) statusBar()->showMessage(QString::number(items_.size()) + QStringLiteral(" object(s)"));
}

void BrowserWindow::MountsChanged() {
  if (location_.kind == Location::Kind::kFolder) {
    // The drive root, the first three characters: "D:\docs" gives "D:\". When that drive is gone
    // the window goes to My Computer; a folder still there is not refreshed.
    const std::string root = location_.path.substr(0, 3);
    if (GetDriveTypeA(root.c_str()) == DRIVE_NO_ROOT_DIR) Browse(MyComputer("My Computer"));
    return;
  }
  Refresh();  // My Computer's drives; the bin's items, some of which may have gone with a drive
}

void BrowserWindow::Open(const ShellItem& item) {
  switch (item.kind) {
    case ShellItem::Kind::kDrive:
    case ShellItem::Kind::kFolder: Browse(Folder(item.path)); break;
    case ShellItem::Kind::kFile: OpenFile(item); break;
    default: break;
  }
}

// Trailing backslashes are trimmed down to the root, then the path is cut at the last one:
// "C:\a\b\" becomes "C:\a", "C:\a" becomes "C:\" (slash at 2), and "C:\" or a path with no
// backslash goes to My Computer.
void BrowserWindow::Up() {
  if (location_.kind != Location::Kind::kFolder) return;
  std::string path = location_.path;
  while (path.size() > 3 && path.ends_with('\\')) path.pop_back();
  const size_t slash = path.find_last_of('\\');
  if (path.size() <= 3 || slash == std::string::npos) {
    Browse(MyComputer("My Computer"));
  } else {
    Browse(Folder(slash <= 2 ? path.substr(0, 3) : path.substr(0, slash)));
  }
}

}  // namespace emberbox::explorer
