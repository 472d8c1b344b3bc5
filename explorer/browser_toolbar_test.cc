// The browser's toolbar window answers the common controls' toolbar messages over real Qt buttons, in
// both kinds: image bases, buttons added, counted, checked, placed and deleted; clicks, the Views
// arrow and tooltips reach the target window as WM_COMMAND and WM_NOTIFY.
#include "explorer/browser_toolbar.h"

#include <QApplication>
#include <QToolBar>
#include <QToolButton>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "platform/com/drop_files.h"
#include "platform/ui/qt/qt_test_environment.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/window_serving.h"
#include "platform/windows/window_places.h"
#include "testing/temp_machine.h"

namespace emberbox::explorer {
namespace {

// An enabled button with the given image index, id and style; iString -1 gives no text.
TBBUTTON Button(int image, int id, BYTE style = TBSTYLE_BUTTON) {
  TBBUTTON button{};
  button.iBitmap = image;
  button.idCommand = id;
  button.fsState = TBSTATE_ENABLED;
  button.fsStyle = style;
  button.iString = -1;
  return button;
}

class BrowserToolbarTest : public ::testing::TestWithParam<ToolbarKind> {
 protected:
  // Windows first, then the Qt backend, then one browser action ("Up") so the added buttons need
  // their leading separator. The target records each WM_COMMAND wparam and the iItem of
  // TBN_DROPDOWN, and answers TTN_NEEDTEXTA only for id 12.
  void SetUp() override {
    parent_ = platform::CreateDetachedWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    // The view's window: what it is sent, and the tooltip it gives for Properties.
    target_ = platform::CreateDetachedWindow([this](HWND, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
      if (message == WM_COMMAND) commands_.push_back(static_cast<int>(wparam));
      if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        if (header->code == TBN_DROPDOWN) dropped_ = reinterpret_cast<const NMTOOLBARA*>(lparam)->iItem;
        if (header->code == TTN_NEEDTEXTA && header->idFrom == 12) {
          std::strcpy(reinterpret_cast<TOOLTIPTEXTA*>(lparam)->szText, "Properties");
        }
      }
      return 0;
    });
    platform::ui::SetBackend(std::make_unique<platform::ui::qt::QtBackend>());
    bar_.addAction(QStringLiteral("Up"));  // the browser's own
    bar_.show();
    toolbar_ = std::make_unique<BrowserToolbar>(bar_, parent_, GetParam());
    toolbar_->SetTarget(target_);
  }
  void TearDown() override {
    // The toolbar goes before the windows and the backend it uses.
    toolbar_.reset();
    DestroyWindow(target_);
    DestroyWindow(parent_);
    platform::ui::SetBackend(nullptr);
  }
  LRESULT Send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    // Through the toolbar's window, as a view would send it.
    return SendMessageA(toolbar_->handle(), message, wparam, lparam);
  }

  testing::TempMachine machine_;
  HWND parent_ = nullptr, target_ = nullptr;
  QToolBar bar_;
  std::unique_ptr<BrowserToolbar> toolbar_;
  std::vector<int> commands_;
  int dropped_ = 0;
};

TEST_P(BrowserToolbarTest, AnswersTheToolbarMessagesAsTheViewMergesItsButtons) {
  const bool views = GetParam() == ToolbarKind::kViews;
  EXPECT_EQ(GetParent(toolbar_->handle()), parent_);
  // The classic kind has no arrow bit; the newer has it.
  EXPECT_EQ(Send(TB_GETEXTENDEDSTYLE) & TBSTYLE_EX_DRAWDDARROWS, views ? TBSTYLE_EX_DRAWDDARROWS : 0u);
  Send(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  TBADDBITMAP view_bitmap{HINST_COMMCTRL, IDB_VIEW_SMALL_COLOR}, standard{HINST_COMMCTRL, IDB_STD_SMALL_COLOR};
  // The view bitmap first gets base 0; its 13 images take 0..12, so the standard base is 13.
  const LRESULT view_base = Send(TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&view_bitmap));
  const LRESULT standard_base = Send(TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&standard));
  EXPECT_EQ(view_base, 0);
  EXPECT_GT(standard_base, VIEW_VIEWMENU);  // past every view image
  TBADDBITMAP foreign{nullptr, 7};
  // A bitmap not from the common controls gets no base.
  EXPECT_EQ(Send(TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&foreign)), -1);

  // Properties on its standard image and a separator, then either the Views button or four style
  // buttons with ids 2 to 5: 3 or 6 entries, the separator counted.
  std::vector<TBBUTTON> buttons{Button(static_cast<int>(standard_base) + STD_PROPERTIES, 12), Button(0, 0, TBSTYLE_SEP)};
  if (views) {
    buttons.push_back(Button(static_cast<int>(view_base) + VIEW_VIEWMENU, kViewsButton));
  } else {
    for (int i = 0; i < 4; ++i) buttons.push_back(Button(static_cast<int>(view_base) + VIEW_LARGEICONS + i, 2 + i));
  }
  EXPECT_EQ(Send(TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data())), TRUE);
  EXPECT_EQ(Send(TB_BUTTONCOUNT), static_cast<LRESULT>(buttons.size()));
  ASSERT_NE(toolbar_->ButtonOf(12), nullptr);
  EXPECT_FALSE(toolbar_->ButtonOf(12)->icon().isNull());
  // Only the newer kind gives Views an arrow.
  EXPECT_EQ(toolbar_->ArrowOf(kViewsButton) != nullptr, views);

  // Checking is the view's: TB_CHECKBUTTON sets the mark a click leaves alone.
  const int style_button = views ? kViewsButton : 5;
  EXPECT_EQ(Send(TB_ISBUTTONCHECKED, style_button), FALSE);
  EXPECT_EQ(Send(TB_CHECKBUTTON, style_button, MAKELPARAM(TRUE, 0)), TRUE);
  EXPECT_EQ(Send(TB_ISBUTTONCHECKED, style_button), TRUE);
  EXPECT_TRUE(toolbar_->ButtonOf(style_button)->isChecked());
  // This click also sends WM_COMMAND, 1009 or 5, which commands_.front() checks below.
  toolbar_->ButtonOf(style_button)->click();
  EXPECT_EQ(Send(TB_ISBUTTONCHECKED, style_button), TRUE);
  EXPECT_EQ(Send(TB_CHECKBUTTON, 4242, MAKELPARAM(TRUE, 0)), FALSE);

  RECT place{};
  // The reported bottom is one past the inclusive QRect bottom.
  ASSERT_EQ(Send(TB_GETRECT, 12, reinterpret_cast<LPARAM>(&place)), TRUE);
  const QRect drawn = toolbar_->ButtonOf(12)->geometry();
  EXPECT_EQ(place.left, drawn.left());
  EXPECT_EQ(place.bottom, drawn.bottom() + 1);
  EXPECT_EQ(Send(TB_GETRECT, 4242, reinterpret_cast<LPARAM>(&place)), FALSE);
  // On the screen, where the button is drawn.
  MapWindowPoints(toolbar_->handle(), nullptr, reinterpret_cast<POINT*>(&place), 2);
  EXPECT_EQ(place.left, toolbar_->ButtonOf(12)->mapToGlobal(QPoint(0, 0)).x());
  EXPECT_EQ(place.top, toolbar_->ButtonOf(12)->mapToGlobal(QPoint(0, 0)).y());

  // Clicks: the newer toolbar hands Properties and Views on as 1008 and 1009.
  toolbar_->ButtonOf(12)->click();
  EXPECT_EQ(commands_.back(), views ? kNewPropertiesCommand : 12);
  EXPECT_EQ(commands_.front(), views ? kNewViewsCommand : 5);
  if (views) {
    toolbar_->ArrowOf(kViewsButton)->click();
    EXPECT_EQ(dropped_, kViewsButton);
  }
  EXPECT_EQ(toolbar_->TooltipOf(12), "Properties");
  // The target answers only for id 12, so the style button has no tooltip.
  EXPECT_EQ(toolbar_->TooltipOf(style_button), "");

  // Deleting by index; the browser's own button stays.
  EXPECT_EQ(Send(TB_DELETEBUTTON, 0), TRUE);
  EXPECT_EQ(toolbar_->ButtonOf(12), nullptr);
  EXPECT_EQ(Send(TB_BUTTONCOUNT), static_cast<LRESULT>(buttons.size() - 1));
  // An index past the count deletes nothing.
  EXPECT_EQ(Send(TB_DELETEBUTTON, 99), FALSE);
  // Clearing also takes the leading separator, leaving only the browser's "Up".
  toolbar_->Clear();
  EXPECT_EQ(Send(TB_BUTTONCOUNT), 0);
  EXPECT_EQ(bar_.actions().size(), 1);
}

TEST_P(BrowserToolbarTest, TheExtendedStyleMayBeChanged) {
  const LRESULT before = Send(TB_GETEXTENDEDSTYLE);
  // Any value is stored and the old one returned.
  EXPECT_EQ(Send(TB_SETEXTENDEDSTYLE, 0, 0x80), before);
  EXPECT_EQ(Send(TB_GETEXTENDEDSTYLE), 0x80);
}

// Each test runs for both kinds, named Classic and Views.
INSTANTIATE_TEST_SUITE_P(Kinds, BrowserToolbarTest, ::testing::Values(ToolbarKind::kClassic, ToolbarKind::kViews),
                         [](const auto& info) { return info.param == ToolbarKind::kClassic ? "Classic" : "Views"; });

}  // namespace
}  // namespace emberbox::explorer
