#include "explorer/browser_window.h"

#include <QAction>
#include <algorithm>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

#include "explorer/item_drag.h"
#include "explorer/item_sources.h"
#include "explorer/shell_hooks.h"
#include "explorer/shell_window.h"
#include "platform/files/host_names.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt/icons.h"

namespace emberbox::explorer {

namespace {
constexpr int kItemRole = Qt::UserRole;
}

void OpenFile(const ShellItem& item) {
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
    const ShellItem* item = ItemOf(itemAt(point));
    if (IsFolderTarget(item)) return item;
    if (browser_.location().kind != BrowserWindow::Location::Kind::kFolder) return item;
    here_ = ShellItem{ShellItem::Kind::kFolder, "", "folder", browser_.location().path, "", {}};
    return &here_;
  }

  QMimeData* mimeData(const QList<QTreeWidgetItem*>& chosen) const override {
    Selection selection;
    for (QTreeWidgetItem* item : chosen) {
      if (const ShellItem* shell_item = ItemOf(item)) selection.push_back(*shell_item);
    }
    return DragDataOf(selection);
  }
  QStringList mimeTypes() const override { return {QStringLiteral("text/uri-list")}; }
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
  void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
  void dragMoveEvent(QDragMoveEvent* event) override { DragOver(*event, DropTargetAt(event->position().toPoint())); }
  void dropEvent(QDropEvent* event) override {
    Dropped(*this, *event, DropTargetAt(event->position().toPoint()));
    // The folder shows what arrived once the drop is over.
    if (event->isAccepted() && browser_.location().kind == BrowserWindow::Location::Kind::kFolder) {
      QMetaObject::invokeMethod(this, [this] { browser_.Refresh(); }, Qt::QueuedConnection);
    }
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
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
  view_ = new BrowserView(*this, this);
  setCentralWidget(view_);
  connect(view_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    if (const ShellItem* shell_item = view_->ItemOf(item)) Open(*shell_item);
  });
  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  resize(760, 440);
  handle_ = CreateShellWindow(*this, "CabinetWClass", Title(), [this] { Refresh(); });
  Browse(location_);
}

BrowserWindow::~BrowserWindow() {
  if (handle_) DestroyWindow(handle_);
}

QTreeWidget& BrowserWindow::view() { return *view_; }

std::string BrowserWindow::Title() const {
  if (location_.kind != Location::Kind::kFolder) return location_.name;
  return platform::HostFormOfPath(location_.path);
}

void BrowserWindow::Browse(Location location) {
  location_ = std::move(location);
  const QString title = QString::fromStdString(Title());
  setWindowTitle(title);
  setWindowIcon(platform::ui::qt::IconFor(location_.icon));
  address_->setText(title);
  if (handle_) platform::SetWindowTitle(handle_, Title());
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
  std::string error;
  switch (location_.kind) {
    case Location::Kind::kMyComputer: items_ = ListDrives(); break;
    case Location::Kind::kBin: items_ = ListBin(); break;
    case Location::Kind::kFolder:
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
  view_->setColumnWidth(0, std::max(view_->columnWidth(0), 220));
  if (error.empty()) statusBar()->showMessage(QString::number(items_.size()) + QStringLiteral(" object(s)"));
}

void BrowserWindow::Open(const ShellItem& item) {
  switch (item.kind) {
    case ShellItem::Kind::kDrive:
    case ShellItem::Kind::kFolder: Browse(Folder(item.path)); break;
    case ShellItem::Kind::kFile: OpenFile(item); break;
    default: break;
  }
}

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
