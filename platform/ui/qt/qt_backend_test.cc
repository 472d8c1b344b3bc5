// The Qt backend's list views, pop-up menus, timers and hosted forms, drawn offscreen and driven as a
// person would: rows and selection kept in step both ways, the four styles, mouse and double clicks,
// the right click's pop-up menu, the clock of a shown form, and a form drawn inside a host widget.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>
#include <QTreeView>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

#include "platform/ui/qt/qt_test_environment.h"
#include "platform/ui/qt/form_window.h"
#include "platform/ui/qt/list_view_widget.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/qt_menu.h"
#include "platform/ui/qt/window_serving.h"
#include "testing/temp_machine.h"

namespace emberbox::platform::ui::qt {
namespace {

using enum ControlKind;
constexpr ControlLayout kViewItems[] = {
    {kMenuItem, "Largeicons1", {}, "La&rge icons", {.radio_item = true, .group_index = 1}},
    {kMenuItem, "report1", {}, "&Details", {.radio_item = true, .group_index = 1}},
};
constexpr ControlLayout kMenuItems[] = {
    {kMenuItem, "View1", {}, "&View", {}, kViewItems},
    {kMenuItem, "N2", {}, "-"},
    {kMenuItem, "Shred1", {}, "Emberize &selected", {.shortcut = "Del"}},
    {kMenuItem, "Restore1", {}, "R&estore"},
    {kMenuItem, "Properties1", {}, "P&roperties...", {.is_default = true}},
};
constexpr ControlLayout kControls[] = {
    {kListView, "LVShred", {0, 0, 464, 234}, "", {.popup_menu = "PM", .multi_select = true, .sort_by_caption = true}},
    {kPopupMenu, "PM", {}, "", {}, kMenuItems},
    {kTimer, "Timer1", {}, "", {.interval = 10}},
};
constexpr FormLayout kLayout{"TView", "", 464, 234, kControls};

class QtBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<QtBackend>();
    backend_ = backend.get();
    SetBackend(std::move(backend));
    list_.SetColumns({{"Name", 125}, {"Original location", 150}, {"Size", 40, true}});
    list_.OnSelectItem = [this](ListView&, int index, bool selected) { reported_.emplace_back(index, selected); };
  }
  void TearDown() override {
    OnQtMenuShown() = {};
    form_.Hide();
    SetBackend(nullptr);
  }

  ListViewWidget& Widget() { return dynamic_cast<ListViewWidget&>(*backend_->WindowOf(form_)->WidgetOf(list_)); }
  void Fill(int count) {
    list_.BeginUpdate();
    list_.Clear();
    for (int i = 0; i < count; ++i) {
      list_.AddItem({"item " + std::to_string(100000 + i), {"C:\\Documents\\", std::to_string(i) + " KBytes"}, 0, false, nullptr});
    }
    list_.EndUpdate();
  }
  bool RowSelected(int row) { return Widget().current().selectionModel()->isRowSelected(row, {}); }

  testing::TempMachine machine_;
  QtBackend* backend_ = nullptr;
  Form form_{kLayout};
  ListView& list_ = AsListView(form_["LVShred"]);
  std::vector<std::pair<int, bool>> reported_;
};

TEST_F(QtBackendTest, AFillIsDrawnOnceWithItsColumnsAndTheSelectionFollowsBothWays) {
  list_.SetViewStyle(ViewStyle::kReport);
  form_.Show();
  int resets = 0;
  QObject counting;
  QObject::connect(Widget().report().model(), &QAbstractItemModel::modelReset, &counting, [&] { ++resets; });
  Fill(10000);
  EXPECT_EQ(resets, 1);
  QTreeView& report = Widget().report();
  ASSERT_EQ(report.model()->rowCount(), 10000);
  EXPECT_EQ(report.model()->headerData(1, Qt::Horizontal).toString(), "Original location");
  // Declared widths are the least a column gets; a narrow one grows to show its texts whole.
  EXPECT_GE(report.columnWidth(1), 150);
  EXPECT_GT(report.columnWidth(2), report.fontMetrics().horizontalAdvance(QStringLiteral("1 KBytes")));
  EXPECT_EQ(report.model()->index(5, 0).data().toString(), "item 100005");
  EXPECT_EQ(report.model()->index(5, 1).data().toString(), "C:\\Documents\\");
  EXPECT_TRUE(report.model()->index(5, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
  EXPECT_FALSE(report.model()->index(5, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
  EXPECT_FALSE(report.model()->index(5, 0).data(Qt::DecorationRole).value<QIcon>().isNull());

  // The program's selection is drawn; a person's reaches the list, once for each item that changed.
  list_.SetSelected(3, true);
  EXPECT_TRUE(RowSelected(3));
  reported_.clear();
  QItemSelectionModel& selection = *report.selectionModel();
  selection.select(QItemSelection(report.model()->index(7, 0), report.model()->index(8, 2)),
                   QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(reported_, (std::vector<std::pair<int, bool>>{{3, false}, {7, true}, {8, true}}));
  EXPECT_EQ(list_.selected_count(), 2);
  EXPECT_EQ(list_.NextSelected(), 7);

  // A handler that selects more while a person selects: both end up drawn.
  list_.OnSelectItem = [](ListView& list, int index, bool selected) {
    if (index == 20 && selected) list.SetSelected(21, true);
  };
  selection.select(report.model()->index(20, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_TRUE(list_.items()[21].selected);
  EXPECT_TRUE(RowSelected(21));
  EXPECT_TRUE(RowSelected(7));

  // A refill keeps what the list says is selected (nothing, after a clear).
  Fill(3);
  EXPECT_EQ(report.model()->rowCount(), 3);
  EXPECT_FALSE(RowSelected(0));
  EXPECT_EQ(list_.selected_count(), 0);
}

// The list's texts are its owner's, shown as they are: a host name that holds one of the characters
// that Windows names stand in for (U+F03A here) is shown with it, not turned into a second name.
TEST_F(QtBackendTest, AListsTextsAreShownAsTheyAreGiven) {
  list_.SetViewStyle(ViewStyle::kReport);
  form_.Show();
  const std::string location = "C:\\x\xEF\x80\xBAy\\";
  list_.AddItem({"a.txt", {location, "1 KBytes"}, 0, false, nullptr});
  QAbstractItemModel& model = *Widget().report().model();
  EXPECT_EQ(model.index(0, 1).data().toString().toStdString(), location);
  EXPECT_EQ(model.index(0, 0).data().toString(), "a.txt");
}

TEST_F(QtBackendTest, EachStyleIsDrawnByItsView) {
  form_.Show();
  Fill(5);
  list_.SetSelected(2, true);
  struct Case {
    ViewStyle style;
    bool report;
    QListView::ViewMode mode;
    QListView::Flow flow;
  } cases[] = {
      {ViewStyle::kIcon, false, QListView::IconMode, QListView::LeftToRight},
      {ViewStyle::kSmallIcon, false, QListView::ListMode, QListView::LeftToRight},
      {ViewStyle::kList, false, QListView::ListMode, QListView::TopToBottom},
      {ViewStyle::kReport, true, QListView::ListMode, QListView::TopToBottom},
  };
  for (const Case& c : cases) {
    list_.SetViewStyle(c.style);
    ListViewWidget& widget = Widget();
    EXPECT_EQ(widget.currentWidget() == &widget.report(), c.report);
    if (!c.report) {
      EXPECT_EQ(widget.icons().viewMode(), c.mode);
      EXPECT_EQ(widget.icons().flow(), c.flow);
      EXPECT_EQ(widget.icons().iconSize().width(), c.style == ViewStyle::kIcon ? 32 : 16);
    }
    // One selection for every style.
    EXPECT_TRUE(RowSelected(2));
  }
}

TEST_F(QtBackendTest, MouseDoubleClickAndRightClickReachTheList) {
  list_.SetViewStyle(ViewStyle::kReport);
  form_.Show();
  Fill(4);
  ASSERT_TRUE(SpinUntil([&] { return Widget().isVisible(); }));
  std::vector<std::string> seen;
  list_.OnMouseDown = [&](ListView&, const MouseEvent& e) { seen.push_back("down " + std::to_string(e.x) + "," + std::to_string(e.y)); };
  list_.OnMouseMove = [&](ListView&, const MouseEvent& e) { seen.push_back(e.left_down ? "drag" : "move"); };
  list_.OnMouseUp = [&](ListView&, const MouseEvent&) { seen.push_back("up"); };
  list_.OnDblClick = [&](ListView&) { seen.push_back("double"); };
  QTreeView& report = Widget().report();
  QWidget* viewport = report.viewport();
  const QPoint row1 = report.visualRect(report.model()->index(1, 0)).center();
  EXPECT_EQ(list_.ItemAt(row1.x(), row1.y()), 1);
  EXPECT_EQ(list_.ItemAt(row1.x(), 2000), -1);

  QMouseEvent press(QEvent::MouseButtonPress, row1, viewport->mapToGlobal(row1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  QMouseEvent move(QEvent::MouseMove, row1 + QPoint(1, 0), viewport->mapToGlobal(row1), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, row1, viewport->mapToGlobal(row1), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &release);
  QMouseEvent twice(QEvent::MouseButtonDblClick, row1, viewport->mapToGlobal(row1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &twice);
  ASSERT_TRUE(SpinUntil([&] { return !seen.empty() && seen.back() == "double"; }));
  EXPECT_EQ(seen.front(), "down " + std::to_string(row1.x()) + "," + std::to_string(row1.y()));
  EXPECT_EQ(seen[1], "drag");
  EXPECT_EQ(seen[2], "up");
  EXPECT_TRUE(list_.items()[1].selected);

  // A right click opens the list's pop-up menu, after its OnPopup set the states.
  Control& menu = form_["PM"];
  menu.OnPopup = [&](Control&) { form_["Restore1"].SetEnabled(false); };
  std::string clicked;
  form_["Shred1"].OnClick = [&](Control&) { clicked = "Shred1"; };
  QStringList texts;
  bool restore_enabled = true, bold_default = false;
  OnQtMenuShown() = [&](QMenu& shown) {
    for (QAction* action : shown.actions()) {
      texts << action->text();
      if (action->text() == "R&estore") restore_enabled = action->isEnabled();
      if (action->text() == "P&roperties...") bold_default = action->font().bold();
    }
    for (QAction* action : shown.actions()) {
      if (action->text().startsWith("Emberize")) action->trigger();
    }
  };
  QContextMenuEvent right(QContextMenuEvent::Mouse, row1, viewport->mapToGlobal(row1));
  QApplication::sendEvent(viewport, &right);
  EXPECT_EQ(texts, (QStringList{"&View", "", "Emberize &selected\tDel", "R&estore", "P&roperties..."}));
  EXPECT_FALSE(restore_enabled);
  EXPECT_TRUE(bold_default);
  EXPECT_EQ(clicked, "Shred1");
}

TEST_F(QtBackendTest, APopupMenuGroupsItsRadioItemsAndAnswersFromASubmenu) {
  form_["report1"].SetChecked(true);
  form_["Largeicons1"].SetEnabled(true);
  std::string clicked;
  form_["Largeicons1"].OnClick = [&](Control& item) { clicked = item.name(); };
  bool exclusive = false, checked = false;
  OnQtMenuShown() = [&](QMenu& shown) {
    QMenu* view = shown.actions().front()->menu();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->actions().size(), 2);
    QAction* details = view->actions()[1];
    checked = details->isChecked();
    exclusive = details->actionGroup() && details->actionGroup() == view->actions()[0]->actionGroup();
    view->actions()[0]->trigger();
  };
  Control* chosen = form_["PM"].Popup(10, 10);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(exclusive);
  EXPECT_EQ(chosen, &form_["Largeicons1"]);
  EXPECT_EQ(clicked, "Largeicons1");

  // A menu closed without a choice chooses nothing.
  OnQtMenuShown() = [](QMenu& shown) { shown.close(); };
  EXPECT_EQ(form_["PM"].Popup(10, 10), nullptr);
}

// The item a person highlights in a pop-up menu is told to the menu (its hint is what a status bar
// shows), a submenu's own item too, and the menu's closing after it.
TEST_F(QtBackendTest, AMenuHearsOfTheItemHighlightedAndOfItsClosing) {
  std::vector<std::string> told;
  form_["PM"].OnHighlight = [&](Control&, Control* item) { told.push_back(item ? item->name() : "closed"); };
  OnQtMenuShown() = [](QMenu& shown) {
    shown.setActiveAction(shown.actions()[2]);  // Emberize selected
    shown.setActiveAction(shown.actions()[0]);  // the View submenu
    shown.close();
  };
  EXPECT_EQ(form_["PM"].Popup(10, 10), nullptr);
  EXPECT_EQ(told, (std::vector<std::string>{"Shred1", "View1", "closed"}));
}

// Sliders move by their steps: Page Up and Page Down by the page step (a fifth of the range when none
// is given, as a trackbar's own), the arrow keys by the line step, not at all when it is 0.
TEST_F(QtBackendTest, ASliderMovesByItsPageAndLineSteps) {
  static constexpr ControlLayout kSliders[] = {
      {kSlider, "TBar", {10, 10, 200, 30}, "", {.line_step = 0, .page_step = 1}},
      {kSlider, "TBPlain", {10, 50, 200, 30}},
  };
  Form sliders({"TSliders", "Sliders", 220, 90, kSliders});
  Control& passes = sliders["TBar"];
  Control& plain = sliders["TBPlain"];
  for (Control* slider : {&passes, &plain}) {
    slider->SetMin(1);
    slider->SetMax(10);
    slider->SetPosition(3);
  }
  sliders.Show();
  auto* drawn = qobject_cast<QSlider*>(backend_->WindowOf(sliders)->WidgetOf(passes));
  auto* drawn_plain = qobject_cast<QSlider*>(backend_->WindowOf(sliders)->WidgetOf(plain));
  ASSERT_TRUE(drawn && drawn_plain);
  QTest::keyClick(drawn, Qt::Key_PageUp);
  EXPECT_EQ(passes.position(), 4);
  QTest::keyClick(drawn, Qt::Key_PageDown);
  QTest::keyClick(drawn, Qt::Key_PageDown);
  EXPECT_EQ(passes.position(), 2);
  QTest::keyClick(drawn, Qt::Key_Right);
  EXPECT_EQ(passes.position(), 2);
  // Without steps of its own: 9 / 5 makes a page of 1 over 1 to 10, and one of 20 over 0 to 100.
  QTest::keyClick(drawn_plain, Qt::Key_PageUp);
  EXPECT_EQ(plain.position(), 4);
  QTest::keyClick(drawn_plain, Qt::Key_Right);
  EXPECT_EQ(plain.position(), 5);
  plain.SetMin(0);
  plain.SetMax(100);
  plain.SetPosition(50);
  QTest::keyClick(drawn_plain, Qt::Key_PageUp);
  EXPECT_EQ(plain.position(), 70);
  sliders.Hide();
}

// A hosted form is activated when the focus enters it from outside (the host hands it on, or a person
// clicks or tabs into it), not when the focus moves inside it; the form may hand its list the focus.
TEST_F(QtBackendTest, AFormIsActivatedWhenTheFocusEntersItAndCanFocusItsList) {
  HWND window = CreateDetachedWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  QWidget host;
  host.resize(600, 340);
  auto* address = new QLineEdit(&host);
  address->setGeometry(0, 0, 600, 30);
  auto* area = new QWidget(&host);
  area->setGeometry(0, 40, 600, 300);
  host.show();
  host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  SetHostWidget(window, area);
  int activated = 0;
  form_.OnActivate = [&](Form&) {
    ++activated;
    list_.SetFocus();
  };
  form_.SetHostWindow(window);
  form_.Show();
  address->setFocus();
  ASSERT_TRUE(address->hasFocus());
  FormWindow* drawn = backend_->WindowOf(form_);
  ASSERT_NE(drawn, nullptr);
  drawn->setFocus();  // the host hands the form the focus
  EXPECT_EQ(activated, 1);
  EXPECT_TRUE(Widget().current().hasFocus());
  drawn->setFocus();  // inside already: no new activation
  EXPECT_EQ(activated, 1);
  address->setFocus();
  Widget().current().setFocus();  // a click into the list enters the form too
  EXPECT_EQ(activated, 2);
  form_.Hide();
  SetHostWidget(window, nullptr);
  DestroyWindow(window);
}

TEST_F(QtBackendTest, ATimerTicksWhileEnabledAndItsFormShown) {
  Control& timer = form_["Timer1"];
  int ticks = 0;
  timer.OnTimer = [&](Control&) { ++ticks; };
  timer.SetEnabled(false);
  form_.Show();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(ticks, 0);
  timer.SetEnabled(true);
  ASSERT_TRUE(SpinUntil([&] { return ticks >= 2; }));
  // A one-shot timer turns itself off in its handler.
  timer.OnTimer = [&](Control& sender) {
    ++ticks;
    sender.SetEnabled(false);
  };
  ticks = 0;
  ASSERT_TRUE(SpinUntil([&] { return ticks == 1; }));
  SpinUntil([] { return false; }, std::chrono::milliseconds(60));
  EXPECT_EQ(ticks, 1);
  timer.SetEnabled(true);
  form_.Hide();
  ticks = 0;
  SpinUntil([] { return false; }, std::chrono::milliseconds(60));
  EXPECT_EQ(ticks, 0);
}

TEST_F(QtBackendTest, AHostedFormIsDrawnInsideItsHostAndFollowsItsSize) {
  HWND window = CreateDetachedWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  QWidget host;
  host.resize(600, 300);
  host.show();
  SetHostWidget(window, &host);
  int resized = 0;
  list_.OnResize = [&](ListView&) { ++resized; };
  // The form lies in a child window of the registered one, as a view's window is the browser's child.
  HWND child = CreateChildWindow(window, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  form_.SetHostWindow(child);
  form_.Show();
  FormWindow* drawn = backend_->WindowOf(form_);
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->parentWidget(), &host);
  EXPECT_FALSE(drawn->isWindow());
  EXPECT_EQ(FindWindowA("TView", nullptr), nullptr);  // no window of the machine
  ASSERT_TRUE(SpinUntil([&] { return Widget().size() == QSize(600, 300); }));
  EXPECT_EQ(drawn->geometry(), QRect(0, 0, 600, 300));
  EXPECT_GT(resized, 0);

  host.resize(700, 350);
  ASSERT_TRUE(SpinUntil([&] { return Widget().size() == QSize(700, 350); }));
  // The place the form is given is drawn.
  form_.SetBounds({10, 20, 300, 200});
  EXPECT_EQ(drawn->geometry(), QRect(10, 20, 300, 200));
  ASSERT_TRUE(SpinUntil([&] { return Widget().size() == QSize(300, 200); }));

  form_.Hide();
  EXPECT_EQ(backend_->WindowOf(form_), nullptr);
  SetHostWidget(window, nullptr);
  DestroyWindow(child);
  DestroyWindow(window);
}

}  // namespace
}  // namespace emberbox::platform::ui::qt
