/*
 * Shows the desktop's items as icons in a list whose rows each store an index into the window's
 * item vector. DesktopView turns rows back into items by that index, builds drag data from them,
 * and hands drag-overs, drops and right clicks to the shell hooks. DesktopWindow makes a native
 * "Progman" window whose refresh message, like the mount watcher, calls Refresh. Refresh rebuilds
 * both the vector and the rows, selecting again the names that were selected. Open decides by item
 * kind between a browser window and the host's application.
 */
#include "explorer/desktop_window.h"

#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "explorer/mount_watcher.h"
#include "explorer/browser_window.h"
#include "explorer/item_drag.h"
#include "explorer/item_sources.h"
#include "explorer/shell_hooks.h"
#include "explorer/shell_window.h"
#include "platform/ui/qt/icons.h"

namespace emberbox::explorer {

namespace {
// Holds an index, not a pointer; it stays meaningful only until the next Refresh replaces the
// items and the rows together.
constexpr int kItemRole = Qt::UserRole;
}

// The icons of the desktop, with the drags and drops and the context menus of its items.
class DesktopView : public QListWidget {
 public:
  DesktopView(DesktopWindow& desktop, QWidget* parent) : QListWidget(parent), desktop_(desktop) {
    setObjectName(QStringLiteral("DesktopView"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    // Top to bottom with wrapping: icons fill a column down the left side before starting the
    // next.
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setIconSize(QSize(48, 48));
    setGridSize(QSize(104, 92));
    setWordWrap(true);
    setSpacing(4);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
  }

  const ShellItem* ItemAt(QPoint where) const {
    QListWidgetItem* found = itemAt(where);
    return found ? ItemOf(found) : nullptr;
  }
  const ShellItem* ItemOf(QListWidgetItem* item) const {
    // A row with no stored index reads as 0; an index out of range yields null.
    const int index = item->data(kItemRole).toInt();
    return index >= 0 && index < static_cast<int>(desktop_.items().size()) ? &desktop_.items()[index] : nullptr;
  }

 protected:
  QMimeData* mimeData(const QList<QListWidgetItem*>& chosen) const override {
    Selection selection;
    for (QListWidgetItem* item : chosen) {
      // Rows that map to no item are left out of the drag.
      if (const ShellItem* shell_item = ItemOf(item)) selection.push_back(*shell_item);
    }
    return DragDataOf(selection);
  }
  QStringList mimeTypes() const override { return {QStringLiteral("text/uri-list")}; }
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
  // Every entering drag is accepted so that moves reach this widget. DragOver then decides per
  // item under the cursor, so a drop is refused over My Computer and taken over the bin.
  void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
  void dragMoveEvent(QDragMoveEvent* event) override { DragOver(*event, ItemAt(event->position().toPoint())); }
  void dropEvent(QDropEvent* event) override {
    Dropped(*this, *event, ItemAt(event->position().toPoint()));
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    Selection selection;
    // A right click on a selected item uses the whole selection, on an unselected item just that
    // item, and on the background an empty selection.
    if (QListWidgetItem* at = itemAt(event->pos())) {
      for (QListWidgetItem* item : selectedItems().contains(at) ? selectedItems() : QList<QListWidgetItem*>{at}) {
        if (const ShellItem* shell_item = ItemOf(item)) selection.push_back(*shell_item);
      }
    }
    CurrentShellHooks().ContextMenu(*this, selection, event->globalPos());
  }

 private:
  DesktopWindow& desktop_;
};

DesktopWindow::DesktopWindow() {
  setObjectName(QStringLiteral("Progman"));
  setWindowTitle(QStringLiteral("Program Manager"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new DesktopView(*this, this);
  layout->addWidget(view_);
  QPalette colours = view_->palette();
  colours.setColor(QPalette::Base, QColor(0x00, 0x80, 0x80));
  colours.setColor(QPalette::Text, Qt::white);
  view_->setPalette(colours);
  connect(view_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    if (const ShellItem* shell_item = view_->ItemOf(item)) Open(*shell_item);
  });
  resize(800, 560);
  // The class and title let other processes find this window; its refresh request lists the items
  // again.
  handle_ = CreateShellWindow(*this, "Progman", "Program Manager", [this] { Refresh(); });
  new MountWatcher(this, [this] { Refresh(); });  // a Desktop folder on a drive that comes or goes
  Refresh();
}

DesktopWindow::~DesktopWindow() {
  // The native window is destroyed along with the widget.
  if (handle_) DestroyWindow(handle_);
}

QListWidget& DesktopWindow::view() { return *view_; }

void DesktopWindow::Refresh() {
  items_ = ListDesktop();
  std::vector<std::string> selected;
  // The selection is kept by name, because the indices change; every relisted item with a kept
  // name is selected again.
  for (QListWidgetItem* item : view_->selectedItems()) selected.push_back(item->text().toStdString());
  view_->clear();
  for (size_t i = 0; i < items_.size(); ++i) {
    auto* item = new QListWidgetItem(platform::ui::qt::IconFor(items_[i].icon), QString::fromStdString(items_[i].name));
    item->setData(kItemRole, static_cast<int>(i));
    item->setToolTip(QString::fromStdString(items_[i].host_path.empty() ? items_[i].name : items_[i].host_path));
    view_->addItem(item);
    if (std::find(selected.begin(), selected.end(), items_[i].name) != selected.end()) item->setSelected(true);
  }
}

const ShellItem* DesktopWindow::Find(const std::string& name) const {
  for (const ShellItem& item : items_) {
    if (item.name == name) return &item;
  }
  return nullptr;
}

// Searches the rows by their text; an invalid rectangle means no such row, or none laid out yet.
QRect DesktopWindow::IconRect(const std::string& name) const {
  for (int i = 0; i < view_->count(); ++i) {
    if (view_->item(i)->text().toStdString() == name) return view_->visualItemRect(view_->item(i));
  }
  return {};
}

void DesktopWindow::Open(const ShellItem& item) {
  BrowserWindow* browser = nullptr;
  switch (item.kind) {
    case ShellItem::Kind::kMyComputer: browser = new BrowserWindow(BrowserWindow::MyComputer(item.name)); break;
    // Only the bin opens among namespace classes; any other class does nothing.
    case ShellItem::Kind::kNamespaceClass:
      if (IsBin(item)) browser = new BrowserWindow(BrowserWindow::Bin(item.name, item.icon));
      break;
    case ShellItem::Kind::kDrive:
    case ShellItem::Kind::kFolder:
      // A drive or folder without a Windows path opens nothing.
      if (!item.path.empty()) browser = new BrowserWindow(BrowserWindow::Folder(item.path));
      break;
    case ShellItem::Kind::kFile:
    // Files and the bin's items go to the host's application, with no browser window.
    case ShellItem::Kind::kBinItem: OpenFile(item); return;
  }
  if (browser) browser->show();
}

}  // namespace emberbox::explorer
