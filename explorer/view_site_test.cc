// A browser window hosting a folder view: a small view of the test's own, made as a folder's view is
// (a form hosted in the browser's window, a window of its own for the browser's messages), merges its
// menu items, toolbar buttons and status bar parts through IShellBrowser and gets the browser's menu
// messages, keys and refreshes; browsing away takes it down and gives it back.
#include "explorer/view_site.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTreeView>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "explorer/browser_window.h"
#include "explorer/toolbar_setting.h"
#include "platform/com/com_object.h"
#include "platform/ui/qt/qt_test_environment.h"
#include "platform/ui/qt/list_view_widget.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/qt_menu.h"
#include "platform/ui/qt/window_serving.h"
#include "testing/temp_machine.h"

namespace emberbox::explorer {
namespace {

using platform::ui::qt::SpinUntil;

using enum platform::ui::ControlKind;
constexpr platform::ui::ControlLayout kControls[] = {
    {kListView, "LVShred", {0, 0, 200, 100}, "", {.multi_select = true}},
};
constexpr platform::ui::FormLayout kLayout{"TTestView", "", 200, 100, kControls};

constexpr UINT kRestoreItem = 15, kSelectAllItem = 20;

// What the test's view was told.
struct Journal {
  std::vector<UINT> messages;  // to its window, in order
  std::vector<WPARAM> commands;
  std::vector<WPARAM> selected;  // WM_MENUSELECT's wParam
  std::vector<WPARAM> keys;      // TranslateAccelerator's, with the Ctrl key's state
  std::vector<bool> ctrl;
  bool destroyed = false;
  bool released = false;
};

class TestView : public platform::Implements<platform::TInterfacedObject, IShellView> {
 public:
  explicit TestView(Journal& journal) : journal_(journal) {}
  ~TestView() override { journal_.released = true; }

  HRESULT GetWindow(HWND* window) override {
    *window = window_;
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(LPMSG message) override {
    journal_.keys.push_back(message->wParam);
    journal_.ctrl.push_back(GetKeyState(VK_CONTROL) < 0);
    return message->wParam == VK_DELETE ? S_OK : E_NOTIMPL;
  }
  HRESULT EnableModeless(BOOL) override { return E_NOTIMPL; }
  HRESULT UIActivate(UINT state) override {
    if (menu_) {
      browser_->RemoveMenusSB(menu_);
      DestroyMenu(menu_);
      menu_ = nullptr;
    }
    if (state == SVUIA_DEACTIVATE) return S_OK;
    menu_ = CreateMenu();
    OLEMENUGROUPWIDTHS widths{};
    browser_->InsertMenusSB(menu_, &widths);
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_SUBMENU;
    if (GetMenuItemInfoA(menu_, FCIDM_MENU_FILE, FALSE, &info)) {
      InsertMenuA(info.hSubMenu, 0, MF_BYPOSITION | MF_STRING, kRestoreItem, "&Restore");
    }
    if (GetMenuItemInfoA(menu_, FCIDM_MENU_EDIT, FALSE, &info)) {
      InsertMenuA(info.hSubMenu, 0, MF_BYPOSITION | MF_STRING, kSelectAllItem, "Select &all\tCtrl+A");
    }
    browser_->SetMenuSB(menu_, nullptr, nullptr);
    return S_OK;
  }
  HRESULT Refresh() override { return S_OK; }
  HRESULT CreateViewWindow(IShellView*, LPCFOLDERSETTINGS settings, IShellBrowser* browser, RECT* place,
                           HWND* window) override {
    mode_ = settings->ViewMode;
    browser_ = browser;
    browser_->AddRef();
    HWND parent = nullptr;
    browser_->GetWindow(&parent);
    window_ = platform::CreateChildWindow(parent, [this](HWND, UINT message, WPARAM wparam, LPARAM) -> LRESULT {
      journal_.messages.push_back(message);
      if (message == WM_COMMAND) journal_.commands.push_back(wparam);
      if (message == WM_MENUSELECT) {
        journal_.selected.push_back(wparam);
        if (LOWORD(wparam) == kRestoreItem) browser_->SetStatusTextSB(u"Restore selected object(s).");
      }
      return 0;
    });
    form_ = std::make_unique<platform::ui::Form>(kLayout);
    form_->SetHostWindow(window_);
    form_->SetBounds({place->left, place->top, place->right - place->left, place->bottom - place->top});
    form_->Show();
    // The toolbar and status bar, as a folder's view merges into them.
    LRESULT ignored = 0;
    TBADDBITMAP standard{HINST_COMMCTRL, IDB_STD_SMALL_COLOR};
    browser_->SendControlMsg(FCW_TOOLBAR, TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&standard), &base_);
    TBBUTTON button{static_cast<int>(base_) + STD_PROPERTIES, 12, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, -1};
    browser_->SetToolbarItems(&button, 1, FCT_MERGE);
    browser_->SendControlMsg(FCW_STATUS, SB_SIMPLE, FALSE, 0, &ignored);
    int edges[] = {150, -1};
    browser_->SendControlMsg(FCW_STATUS, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges), &ignored);
    browser_->SendControlMsg(FCW_STATUS, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("Objects: 0"), &ignored);
    *window = window_;
    return S_OK;
  }
  HRESULT DestroyViewWindow() override {
    journal_.destroyed = true;
    form_.reset();
    DestroyWindow(window_);
    window_ = nullptr;
    if (browser_) browser_->Release();
    browser_ = nullptr;
    return S_OK;
  }
  HRESULT GetCurrentInfo(LPFOLDERSETTINGS) override { return E_NOTIMPL; }
  HRESULT AddPropertySheetPages(DWORD, LPFNSVADDPROPSHEETPAGE, LPARAM) override { return E_NOTIMPL; }
  HRESULT SaveViewState() override { return E_NOTIMPL; }
  HRESULT SelectItem(LPCITEMIDLIST, UINT) override { return E_NOTIMPL; }
  HRESULT GetItemObject(UINT, REFIID, void**) override { return E_NOTIMPL; }

  UINT mode_ = 0;
  platform::ui::Form* form() { return form_.get(); }

 private:
  Journal& journal_;
  IShellBrowser* browser_ = nullptr;
  HWND window_ = nullptr;
  HMENU menu_ = nullptr;
  LRESULT base_ = 0;
  std::unique_ptr<platform::ui::Form> form_;
};

class ViewSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::SetBackend(std::make_unique<platform::ui::qt::QtBackend>());
    // The bin is not registered on this machine: its folder makes no view, and the window lists it.
    window_ = new BrowserWindow(BrowserWindow::Bin("Emberbox", "user-trash"));
    window_->show();
    view_ = new TestView(journal_);
    view_->AddRef();
  }
  void TearDown() override {
    delete window_;
    if (view_) view_->Release();
    platform::ui::qt::OnQtMenuShown() = {};
    platform::ui::SetBackend(nullptr);
  }
  QStringList Texts(QMenu& menu) {
    QStringList texts;
    for (QAction* action : menu.actions()) texts << action->text();
    return texts;
  }
  void Key(QWidget& to, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&to, &press);
  }

  testing::TempMachine machine_;
  Journal journal_;
  BrowserWindow* window_ = nullptr;
  TestView* view_ = nullptr;
};

TEST_F(ViewSiteTest, AHostedViewMergesItsMenusToolbarAndStatusAndHearsTheBrowser) {
  EXPECT_FALSE(window_->HostsView());
  ViewSite& site = window_->site();
  ASSERT_TRUE(window_->HostView(view_));
  EXPECT_TRUE(window_->HostsView());
  EXPECT_EQ(view_->mode_, FVM_DETAILS);

  // The view's form is drawn in the window's host widget, filling it.
  auto* drawn = window_->view_host().findChild<platform::ui::qt::ListViewWidget*>();
  ASSERT_NE(drawn, nullptr);
  ASSERT_TRUE(SpinUntil([&] { return drawn->width() == window_->view_host().width(); }));

  // The shared menu: the view's items ahead of the browser's own.
  QMenu* file = site.menus().Open(FCIDM_MENU_FILE);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Texts(*file), (QStringList{"&Restore", "&Close"}));
  EXPECT_EQ(journal_.messages.back(), WM_INITMENUPOPUP);
  QMenu* edit = site.menus().Open(FCIDM_MENU_EDIT);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(Texts(*edit), (QStringList{"Select &all\tCtrl+A"}));
  QStringList bar;
  for (QAction* action : site.menus().bar().actions()) bar << action->text();
  EXPECT_EQ(bar, (QStringList{"&File", "&Edit", "&View", "&Help"}));

  // Hovering tells the view, which shows its help text; choosing sends its command.
  QAction* restore = file->actions().front();
  restore->hover();
  ASSERT_FALSE(journal_.selected.empty());
  EXPECT_EQ(LOWORD(journal_.selected.back()), kRestoreItem);
  EXPECT_EQ(window_->statusBar()->currentMessage(), "Restore selected object(s).");
  restore->trigger();
  EXPECT_EQ(journal_.commands, (std::vector<WPARAM>{kRestoreItem}));

  // The toolbar button and the status parts it merged.
  ASSERT_NE(site.toolbar().ButtonOf(12), nullptr);
  site.toolbar().Click(12);
  EXPECT_EQ(journal_.commands.back(), static_cast<WPARAM>(site.toolbar().kind() == ToolbarKind::kViews ? 1008 : 12));
  EXPECT_EQ(site.status().Texts(), (std::vector<std::string>{"Objects: 0", ""}));
  char text[64] = {};
  EXPECT_EQ(SendMessageA(site.status().handle(), SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text)), 10);
  EXPECT_STREQ(text, "Objects: 0");
  int edges[4] = {};
  EXPECT_EQ(SendMessageA(site.status().handle(), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 2);
  EXPECT_EQ(edges[0], 150);
  EXPECT_EQ(edges[1], -1);

  // Keys in the view go to its TranslateAccelerator first; Delete is taken there.
  QWidget& list = drawn->current();
  Key(list, Qt::Key_Delete, Qt::NoModifier);
  Key(list, Qt::Key_A, Qt::ControlModifier);
  Key(list, Qt::Key_B, Qt::NoModifier);
  EXPECT_EQ(journal_.keys, (std::vector<WPARAM>{VK_DELETE, 'A'}));
  EXPECT_EQ(journal_.ctrl, (std::vector<bool>{false, true}));

  // A shell refresh reaches the view's window.
  SendMessageA(window_->handle(), WM_SETTINGCHANGE, 0, 0);
  EXPECT_TRUE(SpinUntil([&] { return journal_.messages.back() == WM_SETTINGCHANGE; }));

  // Browsing away takes the view down and gives it back; the browser's own menu and parts return.
  view_->Release();
  view_ = nullptr;
  window_->Browse(BrowserWindow::MyComputer("My Computer"));
  EXPECT_TRUE(journal_.destroyed);
  EXPECT_TRUE(journal_.released);
  EXPECT_FALSE(window_->HostsView());
  EXPECT_EQ(site.toolbar().ButtonOf(12), nullptr);
  file = site.menus().Open(FCIDM_MENU_FILE);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Texts(*file), (QStringList{"&Close"}));
}

TEST_F(ViewSiteTest, ClosingTheWindowTakesTheViewDown) {
  ASSERT_TRUE(window_->HostView(view_));
  view_->Release();
  view_ = nullptr;
  window_->site().menus().Open(FCIDM_MENU_FILE)->actions().back()->trigger();  // Close
  window_ = nullptr;  // deletes itself
  EXPECT_TRUE(SpinUntil([&] { return journal_.released; }));
  EXPECT_TRUE(journal_.destroyed);
}

TEST_F(ViewSiteTest, TheToolbarKindIsAPersonsSettingAndTheViewMergesIntoTheNewToolbar) {
  const ToolbarKind first = window_->site().toolbar().kind();
  EXPECT_EQ(first, ToolbarKind::kViews);
  QMenu* view_menu = window_->site().menus().Open(FCIDM_MENU_VIEW);
  ASSERT_NE(view_menu, nullptr);
  QMenu* toolbar_menu = nullptr;
  for (QAction* action : view_menu->actions()) {
    if (action->menu()) toolbar_menu = action->menu();
  }
  ASSERT_NE(toolbar_menu, nullptr);
  ASSERT_EQ(toolbar_menu->actions().size(), 2);
  EXPECT_TRUE(toolbar_menu->actions()[1]->isChecked());
  toolbar_menu->actions()[0]->trigger();  // Classic Buttons
  EXPECT_EQ(window_->site().toolbar().kind(), ToolbarKind::kClassic);
  EXPECT_EQ(CurrentToolbarKind(), ToolbarKind::kClassic);
  BrowserWindow other(BrowserWindow::MyComputer("My Computer"));
  EXPECT_EQ(other.site().toolbar().kind(), ToolbarKind::kClassic);
  // The old site's parts left the status bar with it.
  EXPECT_EQ(window_->statusBar()->findChildren<QLabel*>(QStringLiteral("SimplePart")).size(), 1);
}

}  // namespace
}  // namespace emberbox::explorer
