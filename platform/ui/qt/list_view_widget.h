// A list view of the window library (ListView) as Qt widgets: one model of its rows that two views
// share with one selection, a tree view for the report style (with the columns' captions, widths and
// alignment) and a list view for the icon, small icon and list styles. Kept in step both ways:
// Refill draws the rows once (a reset of the model, whatever the number of rows), SyncSelection and
// ShowStyle draw the program's changes; a person's selection changes reach ListView::SetSelected,
// double clicks DblClick, mouse presses, moves and releases MouseDown/Move/Up in the list's
// coordinates, size changes Resized, and a right click opens the control's pop-up menu.
#pragma once

#include <QStackedWidget>

#include "platform/ui/control.h"

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QTreeView;

namespace emberbox::platform::ui::qt {

class ListModel;

class ListViewWidget : public QStackedWidget {
 public:
  ListViewWidget(ListView& list, QWidget* parent);

  ListView& list() { return list_; }
  // The view of the current style.
  QAbstractItemView& current() const;
  QTreeView& report() const { return *report_; }
  QListView& icons() const { return *icons_; }

  // Draws the items and columns again, with their selection.
  void Refill();
  // Draws the program's selection.
  void SyncSelection();
  // Shows the list's style.
  void ShowStyle();
  // The row drawn at (x, y) in the list's coordinates; -1 for none.
  int RowAt(int x, int y) const;
  // The list is going: the widget shows no rows and tells the list nothing any more.
  void Detach();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PersonSelected();
  void ContextMenu(QAbstractItemView& view, const QPoint& at);
  void FitColumns();

  ListView& list_;
  ListModel* model_;
  QItemSelectionModel* selection_;
  QTreeView* report_;
  QListView* icons_;
  bool updating_ = false;  // a selection drawn from the list is not handed back to it
  bool detached_ = false;
  int fitted_columns_ = 0;  // columns given their first width; later fills only widen them
};

}  // namespace emberbox::platform::ui::qt
