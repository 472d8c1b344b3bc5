#include "platform/ui/qt/list_view_widget.h"

#include <QAbstractTableModel>
#include <algorithm>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMouseEvent>
#include <QTreeView>
#include <map>

#include "platform/ui/qt/icons.h"

namespace emberbox::platform::ui::qt {

namespace {

// The pictures of the system image list, made once each: a fill of many rows asks for few icons.
const QIcon& ImageOf(int index) {
  static std::map<int, QIcon> made;
  auto it = made.find(index);
  if (it == made.end()) it = made.emplace(index, index < 0 ? QIcon() : SystemImageListIcon(index)).first;
  return it->second;
}

MouseButton ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton: return MouseButton::kRight;
    case Qt::MiddleButton: return MouseButton::kMiddle;
    default: return MouseButton::kLeft;
  }
}

}  // namespace

// The rows of a list view as a table, read from the list itself: a reset redraws them all at once.
class ListModel : public QAbstractTableModel {
 public:
  explicit ListModel(ListView& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {}

  void Reset() {
    beginResetModel();
    endResetModel();
  }
  void Detach() {
    beginResetModel();
    detached_ = true;
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() || detached_ ? 0 : list_.item_count();
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() || detached_ ? 0 : std::max<int>(1, static_cast<int>(list_.columns().size()));
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (detached_ || !index.isValid() || index.row() >= list_.item_count()) return {};
    const ListItem& item = list_.items()[static_cast<size_t>(index.row())];
    const int column = index.column();
    switch (role) {
      case Qt::DisplayRole: {
        if (column == 0) return QString::fromStdString(item.caption);
        const size_t sub = static_cast<size_t>(column - 1);
        // Shown as given: the list's owner knows which texts are paths and gives them in their host form.
        return sub < item.sub_items.size() ? QString::fromStdString(item.sub_items[sub]) : QString();
      }
      case Qt::DecorationRole:
        if (column == 0) return ImageOf(item.image_index);
        return {};
      case Qt::TextAlignmentRole:
        return RightAligned(column) ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
      default: return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (detached_ || orientation != Qt::Horizontal || section >= static_cast<int>(list_.columns().size())) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(list_.columns()[static_cast<size_t>(section)].caption);
    if (role == Qt::TextAlignmentRole) {
      return RightAligned(section) ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    }
    return {};
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

 private:
  bool RightAligned(int column) const {
    return column >= 0 && column < static_cast<int>(list_.columns().size()) &&
           list_.columns()[static_cast<size_t>(column)].align_right;
  }

  ListView& list_;
  bool detached_ = false;
};

ListViewWidget::ListViewWidget(ListView& list, QWidget* parent) : QStackedWidget(parent), list_(list) {
  model_ = new ListModel(list, this);
  selection_ = new QItemSelectionModel(model_, this);
  report_ = new QTreeView(this);
  report_->setObjectName(QStringLiteral("Report"));
  report_->setRootIsDecorated(false);
  report_->setUniformRowHeights(true);
  report_->setItemsExpandable(false);
  report_->setAllColumnsShowFocus(true);
  report_->header()->setStretchLastSection(false);
  report_->header()->setSectionsMovable(false);
  // A column fits the texts in sight: measuring the first thousand rows of a large bin cost a tenth of
  // its fill, for rows nobody sees until they scroll.
  report_->header()->setResizeContentsPrecision(0);
  report_->setIconSize(QSize(16, 16));
  icons_ = new QListView(this);
  icons_->setObjectName(QStringLiteral("Icons"));
  icons_->setMovement(QListView::Static);
  icons_->setResizeMode(QListView::Adjust);
  icons_->setUniformItemSizes(true);
  icons_->setWrapping(true);
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(report_), static_cast<QAbstractItemView*>(icons_)}) {
    view->setModel(model_);
    view->setSelectionModel(selection_);
    view->setSelectionMode(list.multi_select ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->viewport()->installEventFilter(this);
    view->viewport()->setMouseTracking(true);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) { ContextMenu(*view, at); });
    addWidget(view);
  }
  connect(selection_, &QItemSelectionModel::selectionChanged, this, [this] { PersonSelected(); });
  Refill();
  ShowStyle();
}

QAbstractItemView& ListViewWidget::current() const {
  return list_.view_style() == ViewStyle::kReport ? static_cast<QAbstractItemView&>(*report_)
                                                  : static_cast<QAbstractItemView&>(*icons_);
}

void ListViewWidget::Detach() {
  detached_ = true;
  updating_ = true;
  model_->Detach();
}

void ListViewWidget::Refill() {
  if (detached_) return;
  updating_ = true;
  model_->Reset();
  FitColumns();
  report_->setHeaderHidden(list_.columns().empty());
  updating_ = false;
  SyncSelection();
}

// Each column as wide as declared, grown with the font it is drawn in (widths are given for an 8-point
// font) and, where its caption or the texts in sight need more, as wide as they are; so "1465 KBytes" is
// read whole. Columns a person has sized are not narrowed again by later fills.
void ListViewWidget::FitColumns() {
  const int count = static_cast<int>(list_.columns().size());
  const double scale = std::max(1.0, report_->fontMetrics().height() / 13.0);
  for (int i = 0; i < count; ++i) {
    const int declared = static_cast<int>(list_.columns()[static_cast<size_t>(i)].width * scale);
    const int before = report_->columnWidth(i);
    report_->resizeColumnToContents(i);  // the caption and the texts in sight
    const int wanted = std::max(declared, report_->columnWidth(i));
    report_->setColumnWidth(i, i >= fitted_columns_ ? wanted : std::max(before, wanted));
  }
  fitted_columns_ = count;
}

void ListViewWidget::SyncSelection() {
  if (updating_ || detached_) return;
  updating_ = true;
  // Runs of selected rows become one range each.
  QItemSelection wanted;
  const int count = list_.item_count();
  const int last_column = model_->columnCount() - 1;
  for (int row = 0; row < count;) {
    if (!list_.items()[static_cast<size_t>(row)].selected) {
      ++row;
      continue;
    }
    int end = row;
    while (end + 1 < count && list_.items()[static_cast<size_t>(end + 1)].selected) ++end;
    wanted.select(model_->index(row, 0), model_->index(end, last_column));
    row = end + 1;
  }
  selection_->select(wanted, QItemSelectionModel::ClearAndSelect);
  updating_ = false;
}

void ListViewWidget::PersonSelected() {
  if (updating_ || detached_) return;
  // The whole change is taken in before the list hears of it: its handlers may select more.
  std::vector<std::pair<int, bool>> changes;
  for (int row = 0; row < list_.item_count(); ++row) {
    const bool selected = selection_->isRowSelected(row, {});
    if (selected != list_.items()[static_cast<size_t>(row)].selected) changes.emplace_back(row, selected);
  }
  updating_ = true;
  for (const auto& [row, selected] : changes) list_.SetSelected(row, selected);
  updating_ = false;
  SyncSelection();
}

void ListViewWidget::ShowStyle() {
  if (detached_) return;
  switch (list_.view_style()) {
    case ViewStyle::kReport: setCurrentWidget(report_); return;
    case ViewStyle::kIcon:
      icons_->setViewMode(QListView::IconMode);
      icons_->setFlow(QListView::LeftToRight);
      icons_->setIconSize(QSize(32, 32));
      icons_->setGridSize(QSize(100, 84));
      icons_->setWordWrap(true);
      icons_->setTextElideMode(Qt::ElideNone);
      break;
    case ViewStyle::kSmallIcon:
      icons_->setViewMode(QListView::ListMode);
      icons_->setFlow(QListView::LeftToRight);
      icons_->setIconSize(QSize(16, 16));
      icons_->setGridSize(QSize(160, 22));
      icons_->setWordWrap(false);
      break;
    case ViewStyle::kList:
      icons_->setViewMode(QListView::ListMode);
      icons_->setFlow(QListView::TopToBottom);
      icons_->setIconSize(QSize(16, 16));
      icons_->setGridSize(QSize(160, 20));
      icons_->setWordWrap(false);
      break;
  }
  if (list_.view_style() != ViewStyle::kIcon) icons_->setTextElideMode(Qt::ElideRight);
  // In rows each caption takes its own width; a list's column of them may be laid out uniformly.
  icons_->setUniformItemSizes(list_.view_style() == ViewStyle::kList);
  // The view mode resets these.
  icons_->setMovement(QListView::Static);
  icons_->setWrapping(true);
  icons_->setResizeMode(QListView::Adjust);
  setCurrentWidget(icons_);
}

int ListViewWidget::RowAt(int x, int y) const {
  const QModelIndex index = current().indexAt(QPoint(x, y));
  return index.isValid() ? index.row() : -1;
}

bool ListViewWidget::eventFilter(QObject* watched, QEvent* event) {
  if (detached_ || watched != current().viewport()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      MouseEvent made;
      made.button = ButtonOf(mouse->button());
      made.left_down = (mouse->buttons() & Qt::LeftButton) != 0;
      made.shift = (mouse->modifiers() & Qt::ShiftModifier) != 0;
      made.ctrl = (mouse->modifiers() & Qt::ControlModifier) != 0;
      made.x = mouse->position().toPoint().x();
      made.y = mouse->position().toPoint().y();
      if (event->type() == QEvent::MouseButtonPress) list_.MouseDown(made);
      else if (event->type() == QEvent::MouseMove) list_.MouseMove(made);
      else list_.MouseUp(made);
      break;
    }
    case QEvent::MouseButtonDblClick:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The press that the second click is also gets its selection drawn first.
        QMetaObject::invokeMethod(this, [this] {
          if (!detached_) list_.DblClick();
        }, Qt::QueuedConnection);
      }
      break;
    default: break;
  }
  return false;
}

void ListViewWidget::resizeEvent(QResizeEvent* event) {
  QStackedWidget::resizeEvent(event);
  if (!detached_) list_.Resized();
}

void ListViewWidget::ContextMenu(QAbstractItemView& view, const QPoint& at) {
  // The list's own pop-up menu, else its form's.
  if (detached_) return;
  Form* form = list_.form();
  if (!form) return;
  std::string name = list_.popup_menu;
  if (name.empty()) name = form->popup_menu;
  Control* menu = name.empty() ? nullptr : form->Find(name);
  if (!menu || menu->kind() != ControlKind::kPopupMenu) return;
  const QPoint global = view.viewport()->mapToGlobal(at);
  menu->Popup(global.x(), global.y());
}

}  // namespace emberbox::platform::ui::qt
