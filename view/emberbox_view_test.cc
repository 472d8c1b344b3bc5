// The bin's view object driven through IShellView by a browser of the test's own, which records every
// call and message it gets, on a temporary machine where the library is loaded and the bin is on the
// desktop, with a scripted user.
#include "view/emberbox_view.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/drop_registration.h"
#include "platform/com/task_allocator.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell_desktop.h"
#include "platform/shell/shell_file_operation.h"
#include "platform/ui/message_box.h"
#include "restore/bin_icon.h"
#include "shell/emberbox_folder.h"
#include "store/bin_folders.h"
#include "store/class_ids.h"
#include "testing/scripted_ui.h"
#include "testing/temp_machine.h"
#include "view/view_form.h"
#include "view/view_help.h"

namespace emberbox::view {
namespace {

using testing::HostExists;
using testing::ReadHostFile;
using testing::WriteHostFile;

bool ctrl_down = false;

std::string MessageName(UINT message) {
  switch (message) {
    case TB_BUTTONSTRUCTSIZE: return "TB_BUTTONSTRUCTSIZE";
    case TB_ADDBITMAP: return "TB_ADDBITMAP";
    case TB_CHECKBUTTON: return "TB_CHECKBUTTON";
    case SB_SIMPLE: return "SB_SIMPLE";
    case SB_SETPARTS: return "SB_SETPARTS";
    case SB_SETTEXTA: return "SB_SETTEXTA";
    default: return std::to_string(message);
  }
}

// A browser window with a toolbar (of the older or newer kind) and a status bar, which keeps what the
// view asks of it: the calls in order, the buttons, which are checked, the status parts and texts, and
// the menu it shows. The browser's refresh command refreshes the view it hosts.
class TestBrowser : public platform::Implements<platform::TInterfacedObject, IShellBrowser> {
 public:
  explicit TestBrowser(bool new_toolbar) : new_toolbar_(new_toolbar) {
    window = platform::CreateTopLevelWindow("CabinetWClass", "Emberbox", [this](HWND, UINT message, WPARAM wparam, LPARAM) {
      if (message == WM_COMMAND && wparam == 41504 && view) {
        calls.push_back("refresh");
        view->Refresh();
      }
      return LRESULT{0};
    });
    toolbar = platform::CreateChildWindow(window, [this](HWND, UINT message, WPARAM, LPARAM lparam) -> LRESULT {
      if (message == TB_GETEXTENDEDSTYLE) return new_toolbar_ ? TBSTYLE_EX_DRAWDDARROWS : 0;
      if (message == TB_GETRECT) *reinterpret_cast<RECT*>(lparam) = RECT{100, 5, 124, 27};
      return 0;
    });
  }
  ~TestBrowser() override {
    DestroyWindow(toolbar);
    DestroyWindow(window);
  }

  HRESULT GetWindow(HWND* out) override {
    calls.push_back("GetWindow");
    *out = no_window ? nullptr : window;
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT InsertMenusSB(HMENU shared, LPOLEMENUGROUPWIDTHS) override {
    calls.push_back("InsertMenusSB");
    const UINT ids[] = {FCIDM_MENU_FILE, FCIDM_MENU_EDIT, FCIDM_MENU_VIEW, FCIDM_MENU_HELP};
    const char* texts[] = {"&File", "&Edit", "&View", "&Help"};
    for (UINT i = 0; i < 4; ++i) {
      if (ids[i] == missing_popup) continue;
      HMENU popup = CreatePopupMenu();
      AppendMenuA(popup, MF_STRING, 0xA000 + i, "Browser's own");
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
      info.wID = ids[i];
      info.hSubMenu = popup;
      info.dwTypeData = const_cast<LPSTR>(texts[i]);
      InsertMenuItemA(shared, i, TRUE, &info);
    }
    return S_OK;
  }
  HRESULT SetMenuSB(HMENU shared, HOLEMENU, HWND) override {
    calls.push_back("SetMenuSB");
    menu = shared;
    return S_OK;
  }
  HRESULT RemoveMenusSB(HMENU shared) override {
    calls.push_back("RemoveMenusSB");
    if (shared == menu) menu = nullptr;
    return S_OK;
  }
  HRESULT SetStatusTextSB(const WCHAR* text) override {
    status_text = text;
    status_texts.push_back(text);
    return S_OK;
  }
  HRESULT EnableModelessSB(BOOL) override { return E_NOTIMPL; }
  HRESULT TranslateAcceleratorSB(LPMSG, WORD) override { return E_NOTIMPL; }
  HRESULT BrowseObject(LPCITEMIDLIST, UINT) override { return E_NOTIMPL; }
  HRESULT GetViewStateStream(DWORD, IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetControlWindow(UINT id, HWND* out) override {
    calls.push_back("GetControlWindow " + std::to_string(id));
    *out = id == FCW_TOOLBAR ? toolbar : nullptr;
    return S_OK;
  }
  HRESULT SendControlMsg(UINT id, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override {
    calls.push_back("SendControlMsg " + std::to_string(id) + " " + MessageName(message));
    LRESULT answer = 0;
    if (message == TB_BUTTONSTRUCTSIZE) button_size = wparam;
    if (message == TB_ADDBITMAP) {
      const auto* bitmap = reinterpret_cast<const TBADDBITMAP*>(lparam);
      answer = bitmap->nID == IDB_VIEW_SMALL_COLOR ? 20 : 40;
    }
    if (message == TB_CHECKBUTTON) {
      if (lparam & 0xFFFF) checked.insert(static_cast<int>(wparam));
      else checked.erase(static_cast<int>(wparam));
    }
    if (message == SB_SETPARTS) {
      const int* edges = reinterpret_cast<const int*>(lparam);
      parts.assign(edges, edges + wparam);
    }
    if (message == SB_SETTEXTA && wparam < 2) status[wparam] = reinterpret_cast<const char*>(lparam);
    if (result) *result = answer;
    return S_OK;
  }
  HRESULT QueryActiveShellView(IShellView**) override { return E_NOTIMPL; }
  HRESULT OnViewWindowActive(IShellView*) override {
    calls.push_back("OnViewWindowActive");
    return S_OK;
  }
  HRESULT SetToolbarItems(LPTBBUTTONSB items, UINT count, UINT flags) override {
    calls.push_back("SetToolbarItems " + std::to_string(count) + " " + std::to_string(flags));
    buttons.assign(items, items + count);
    return S_OK;
  }

  // The merged popup of the shown menu with the browser's id.
  HMENU Popup(UINT id) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_SUBMENU;
    return menu && GetMenuItemInfoA(menu, id, FALSE, &info) ? info.hSubMenu : nullptr;
  }
  // The items of a popup as "text" or "-", with "(grayed)" or "(checked)" after them.
  std::vector<std::string> Items(UINT popup_id) {
    std::vector<std::string> items;
    HMENU popup = Popup(popup_id);
    for (int i = 0, n = GetMenuItemCount(popup); i < n; ++i) {
      MENUITEMINFOA info{};
      char text[128] = "";
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
      info.dwTypeData = text;
      info.cch = sizeof text;
      GetMenuItemInfoA(popup, static_cast<UINT>(i), TRUE, &info);
      std::string item = (info.fType & MFT_SEPARATOR) ? "-" : std::to_string(info.wID) + " " + text;
      if (info.fState & MFS_GRAYED) item += " (grayed)";
      if (info.fState & MFS_CHECKED) item += " (checked)";
      items.push_back(item);
    }
    return items;
  }
  int CountCalls(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

  HWND window = nullptr, toolbar = nullptr;
  IShellView* view = nullptr;  // not counted
  std::vector<std::string> calls;
  std::vector<TBBUTTON> buttons;
  std::set<int> checked;
  std::vector<int> parts;
  std::string status[2];
  std::u16string status_text;
  std::vector<std::u16string> status_texts;  // every text shown over the parts, in order
  HMENU menu = nullptr;
  WPARAM button_size = 0;
  UINT missing_popup = 0;
  bool no_window = false;  // GetWindow answers no window

 private:
  bool new_toolbar_;
};

void SetValue(HKEY hive, const std::string& key, const char* name, const std::string& value) {
  HKEY handle;
  ASSERT_EQ(RegCreateKeyExA(hive, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr), ERROR_SUCCESS);
  RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
  RegCloseKey(handle);
}

int properties_shown = 0;

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library is loaded and the bin on the desktop, so that the icon's refresh reaches the browser.
    module_ = dlopen(EMBERBOX_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
    const std::string clsid = std::string("CLSID\\") + kEmberboxFolderClsid;
    SetValue(HKEY_CLASSES_ROOT, clsid, "", "Emberbox");
    SetValue(HKEY_CLASSES_ROOT, clsid + "\\DefaultIcon", "EMPTY", std::string(EMBERBOX_MODULE_PATH) + ",-101");
    SetValue(HKEY_CLASSES_ROOT, clsid + "\\DefaultIcon", "FULL", std::string(EMBERBOX_MODULE_PATH) + ",-102");
    SetValue(HKEY_LOCAL_MACHINE, std::string(platform::kDesktopNamespaceKey) + "\\" + kEmberboxFolderClsid, "", "Emberbox");
    machine_.AddDrive('D');
    store::PrepareBinFolders();
    InstallShellView();
    platform::SetKeyStateSource([](int key) { return key == VK_CONTROL && ctrl_down; });
    ctrl_down = false;
    properties_shown = 0;
    SetPropertiesCommand([](TView&) { ++properties_shown; });
    LastViewButton = 0;
    menus_before_ = platform::LiveMenuCount();
    auto* folder = new shell::TEmberboxFolder;
    ASSERT_EQ(folder->QueryInterface(IID_IShellFolder, reinterpret_cast<void**>(&shell_folder_)), S_OK);
  }
  void TearDown() override {
    Close();
    shell_folder_->Release();
    EXPECT_EQ(platform::LiveMenuCount(), menus_before_);
    SetPropertiesCommand(nullptr);
    if (module_) dlclose(module_);
  }

  // Opens the bin in a new browser window with a toolbar of the older or newer kind.
  HRESULT Open(bool new_toolbar = false, UINT mode = FVM_DETAILS, bool no_window = false) {
    browser_ = new TestBrowser(new_toolbar);
    browser_->no_window = no_window;
    browser_->AddRef();
    EXPECT_EQ(shell_folder_->CreateViewObject(nullptr, IID_IShellView, reinterpret_cast<void**>(&view_)), S_OK);
    browser_->view = view_;
    FOLDERSETTINGS settings{mode, 0};
    RECT place{10, 20, 410, 320};
    const HRESULT hr = view_->CreateViewWindow(nullptr, &settings, browser_, &place, &window_);
    form_ = static_cast<TEmberboxView*>(view_)->Form();
    return hr;
  }
  void Close() {
    if (view_) {
      view_->UIActivate(SVUIA_DEACTIVATE);
      EXPECT_EQ(view_->DestroyViewWindow(), S_OK);
      EXPECT_EQ(view_->Release(), 0u);
      view_ = nullptr;
    }
    if (browser_) {
      browser_->Release();
      browser_ = nullptr;
    }
  }

  // Bins a file of `size` bytes (or a folder holding one file) sent from `original` as `stored`.
  void Bin(char drive, const std::string& original, const std::string& stored, int size, bool folder = false) {
    const std::string host = machine_.Host(drive, "EMBERIZE/" + stored);
    if (folder) {
      std::filesystem::create_directories(host);
      WriteHostFile(host + "/inner.txt", "x");
    } else {
      WriteHostFile(host, std::string(static_cast<size_t>(size), 'x'));
    }
    const std::string index = machine_.Host(drive, "EMBERIZE/info.shr");
    WriteHostFile(index, ReadHostFile(index) + original + "\r\n" + std::string(1, drive) + ":\\EMBERIZE\\" + stored + "\r\n");
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (const auto& item : form_->LVShred.items()) captions.push_back(item.caption);
    return captions;
  }
  int Row(const std::string& caption) const {
    for (int i = 0; i < form_->LVShred.item_count(); ++i) {
      if (form_->LVShred.items()[static_cast<size_t>(i)].caption == caption) return i;
    }
    return -1;
  }
  void Command(WPARAM command) { SendMessageA(window_, WM_COMMAND, command, 0); }
  HRESULT Key(WPARAM key) {
    MSG message{window_, WM_KEYDOWN, key, 0, 0, 0, 0};
    return view_->TranslateAccelerator(&message);
  }
  int CheckedButton() const {
    EXPECT_LE(browser_->checked.size(), 1u);
    return browser_->checked.empty() ? 0 : *browser_->checked.begin();
  }
  UINT CurrentMode() {
    FOLDERSETTINGS settings{};
    EXPECT_EQ(view_->GetCurrentInfo(&settings), S_OK);
    EXPECT_EQ(settings.fFlags, FWF_AUTOARRANGE);
    return settings.ViewMode;
  }

  testing::TempMachine machine_;
  testing::ScriptedUi ui_;
  void* module_ = nullptr;
  int menus_before_ = 0;
  IShellFolder* shell_folder_ = nullptr;
  TestBrowser* browser_ = nullptr;
  IShellView* view_ = nullptr;
  HWND window_ = nullptr;
  TView* form_ = nullptr;
};

TEST_F(ViewTest, CreateViewWindowPlacesFillsAndMergesInItsOrder) {
  Bin('C', "C:\\Docs\\a.txt", "C1.txt", 1000);
  ASSERT_EQ(Open(), S_OK);
  ASSERT_NE(window_, nullptr);
  EXPECT_EQ(GetParent(window_), browser_->window);
  HWND asked = nullptr;
  EXPECT_EQ(view_->GetWindow(&asked), S_OK);
  EXPECT_EQ(asked, window_);
  EXPECT_EQ(form_->host_window(), window_);
  EXPECT_TRUE(form_->showing());
  EXPECT_EQ(form_->bounds.left, 10);
  EXPECT_EQ(form_->bounds.width, 400);
  EXPECT_EQ(form_->bounds.height, 300);
  EXPECT_EQ(form_->LVShred.item_count(), 1);

  // The toolbar is merged after the fill, the status bar split after the toolbar; the style's button
  // is checked last.
  const std::vector<std::string> expected = {
      "GetWindow",
      // the fill's menus and status texts
      "InsertMenusSB", "SetMenuSB", "SendControlMsg 1 SB_SETTEXTA", "SendControlMsg 1 SB_SETTEXTA",
      "GetControlWindow 2",
      "SendControlMsg 2 TB_BUTTONSTRUCTSIZE",
      "SendControlMsg 2 TB_ADDBITMAP",
      "SendControlMsg 2 TB_ADDBITMAP",
      "SetToolbarItems 6 1",
      "SendControlMsg 2 TB_CHECKBUTTON",
      "SendControlMsg 1 SB_SIMPLE",
      "SendControlMsg 1 SB_SETPARTS",
      "SendControlMsg 2 TB_CHECKBUTTON", "SendControlMsg 2 TB_CHECKBUTTON",
  };
  EXPECT_EQ(browser_->calls, expected);
  EXPECT_EQ(browser_->button_size, sizeof(TBBUTTON));
  struct Expected {
    int image, command;
    BYTE style;
  } buttons[] = {{50, 12, TBSTYLE_BUTTON}, {0, 0, TBSTYLE_SEP}, {20, 2, TBSTYLE_BUTTON},
                 {21, 3, TBSTYLE_BUTTON}, {22, 4, TBSTYLE_BUTTON}, {23, 5, TBSTYLE_BUTTON}};
  ASSERT_EQ(browser_->buttons.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    if (buttons[i].style != TBSTYLE_SEP) {
      EXPECT_EQ(browser_->buttons[i].iBitmap, buttons[i].image) << i;
    }
    EXPECT_EQ(browser_->buttons[i].idCommand, buttons[i].command) << i;
    EXPECT_EQ(browser_->buttons[i].fsStyle, buttons[i].style) << i;
    EXPECT_EQ(browser_->buttons[i].fsState, TBSTATE_ENABLED) << i;
    EXPECT_EQ(browser_->buttons[i].iString, -1) << i;
  }
  EXPECT_EQ(browser_->parts, (std::vector<int>{150, -1}));
  EXPECT_EQ(CheckedButton(), 5);
  EXPECT_EQ(LastViewButton, 5);
  EXPECT_EQ(CurrentMode(), FVM_DETAILS);
  EXPECT_EQ(platform::TaskAllocatorBlocks(), 0u);  // the enumerator's item IDs are all given back

  // Items dropped into the open bin go to the bin's drop target, registered on the view window.
  IDropTarget* target = platform::RegisteredDropTarget(window_);
  ASSERT_NE(target, nullptr);
  target->Release();
  const HWND closed = window_;
  Close();
  EXPECT_EQ(platform::RegisteredDropTarget(closed), nullptr);
}

TEST_F(ViewTest, TheNewerToolbarGetsOneViewsButtonAndNoChecks) {
  ASSERT_EQ(Open(/*new_toolbar=*/true), S_OK);
  ASSERT_EQ(browser_->buttons.size(), 3u);
  EXPECT_EQ(browser_->buttons[0].idCommand, 12);
  EXPECT_EQ(browser_->buttons[1].fsStyle, TBSTYLE_SEP);
  EXPECT_EQ(browser_->buttons[2].idCommand, 1021);
  EXPECT_EQ(browser_->buttons[2].iBitmap, 20 + VIEW_VIEWMENU);
  EXPECT_EQ(browser_->CountCalls("SendControlMsg 2 TB_CHECKBUTTON"), 0);

  // Its own ids: 1009 is the Views button (the next style), 1008 Properties.
  Command(1009);
  EXPECT_EQ(CurrentMode(), FVM_ICON);
  Command(1008);
  EXPECT_EQ(properties_shown, 1);
  EXPECT_EQ(browser_->CountCalls("SendControlMsg 2 TB_CHECKBUTTON"), 0);

  // The Views drop-down pops PMView under the button with the current style marked; a choice sets it.
  // The item highlighted on the way shows its hint in the status bar until the menu closes.
  browser_->status_texts.clear();
  ui_->ChooseMenuItem("L2");
  NMTOOLBARA note{};
  note.hdr = {browser_->toolbar, 0, TBN_DROPDOWN};
  note.iItem = 1021;
  SendMessageA(window_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
  const auto popups = ui_->Events("popup", "PMView");
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].number, 100);  // the button's left edge
  EXPECT_TRUE(form_->L1.checked());  // the style when it opened
  EXPECT_EQ(CurrentMode(), FVM_LIST);
  EXPECT_EQ(browser_->status_texts, (std::vector<std::u16string>{u"View as list", u""}));
  // Each item has its own.
  const std::pair<const char*, std::u16string> hints[] = {
      {"L1", u"View as large icons"}, {"S1", u"View as small icons"}, {"R2", u"View as report"}};
  for (const auto& [item, hint] : hints) {
    browser_->status_texts.clear();
    ui_->ChooseMenuItem(item);
    SendMessageA(window_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
    ASSERT_FALSE(browser_->status_texts.empty()) << item;
    EXPECT_EQ(browser_->status_texts.front(), hint) << item;
  }
}

TEST_F(ViewTest, ExactlyOneViewButtonIsCheckedAfterEveryStyleChange) {
  ASSERT_EQ(Open(false, 7), S_OK);  // an unknown mode keeps the list style
  EXPECT_EQ(CurrentMode(), FVM_LIST);
  EXPECT_EQ(CheckedButton(), 4);
  struct Case {
    WPARAM command;
    UINT mode;
    int button;
  } cases[] = {{2, FVM_ICON, 2},      {3, FVM_SMALLICON, 3}, {5, FVM_DETAILS, 5},  {4, FVM_LIST, 4},
               {22, FVM_ICON, 2},     {23, FVM_SMALLICON, 3}, {24, FVM_LIST, 4},  {25, FVM_DETAILS, 5},
               {1021, FVM_ICON, 2},   {1021, FVM_SMALLICON, 3}, {1021, FVM_LIST, 4}, {1021, FVM_DETAILS, 5},
               {1008, FVM_DETAILS, 5}, {1009, FVM_DETAILS, 5}};  // the newer toolbar's ids: nothing here
  for (const Case& c : cases) {
    Command(c.command);
    EXPECT_EQ(CurrentMode(), c.mode) << c.command;
    EXPECT_EQ(CheckedButton(), c.button) << c.command;
  }
  EXPECT_EQ(properties_shown, 0);

  // The pop-up menu's style items check themselves and the button too.
  ui_->ChooseMenuItem("smallicons1");
  form_->PM.Popup(0, 0);
  EXPECT_EQ(CurrentMode(), FVM_SMALLICON);
  EXPECT_TRUE(form_->smallicons1.checked());
  EXPECT_FALSE(form_->report1.checked());
  EXPECT_EQ(CheckedButton(), 3);
}

TEST_F(ViewTest, TheSharedMenuIsRebuiltOnActivationAndSelectionAndDeafAfterDeactivation) {
  ASSERT_EQ(Open(), S_OK);  // an empty bin
  browser_->calls.clear();
  EXPECT_EQ(view_->UIActivate(SVUIA_ACTIVATE_NOFOCUS), S_OK);
  EXPECT_EQ(browser_->calls, (std::vector<std::string>{"RemoveMenusSB", "InsertMenusSB", "SetMenuSB",
                                                       "SendControlMsg 1 SB_SETTEXTA", "SendControlMsg 1 SB_SETTEXTA"}));
  EXPECT_EQ(browser_->status[0], "Objects: 0");
  EXPECT_EQ(browser_->status[1], "0 Bytes");
  EXPECT_EQ(browser_->Items(FCIDM_MENU_FILE),
            (std::vector<std::string>{"15 &Restore (grayed)", "17 &Emberize selected (grayed)",
                                      "18 Emberize &all (grayed)", "19 Emberbox &properties", "-",
                                      std::to_string(0xA000) + " Browser's own"}));
  EXPECT_EQ(browser_->Items(FCIDM_MENU_EDIT),
            (std::vector<std::string>{"20 Select &all\tCtrl+A", "21 &Invert selection", std::to_string(0xA001) + " Browser's own"}));
  EXPECT_EQ(browser_->Items(FCIDM_MENU_VIEW).size(), 6u);
  EXPECT_EQ(browser_->Items(FCIDM_MENU_HELP),
            (std::vector<std::string>{"26 &How to use Emberbox", "27 &About Emberbox", "-",
                                      std::to_string(0xA003) + " Browser's own"}));
  // Opening a popup marks the style and keeps "Emberize all" grayed.
  SendMessageA(window_, WM_INITMENUPOPUP, 0, 0);
  EXPECT_EQ(browser_->Items(FCIDM_MENU_VIEW)[3], "25 &Details (checked)");
  EXPECT_EQ(browser_->Items(FCIDM_MENU_FILE)[2], "18 Emberize &all (grayed)");

  // The same state again does nothing; another active state gives the menu back and builds a new one.
  browser_->calls.clear();
  EXPECT_EQ(view_->UIActivate(SVUIA_ACTIVATE_NOFOCUS), S_OK);
  EXPECT_TRUE(browser_->calls.empty());
  EXPECT_EQ(view_->UIActivate(SVUIA_ACTIVATE_FOCUS), S_OK);
  EXPECT_EQ(browser_->calls[0], "RemoveMenusSB");
  EXPECT_EQ(browser_->calls[1], "InsertMenusSB");
  EXPECT_EQ(platform::LiveMenuCount(), menus_before_ + 5);  // one shared menu and its four popups

  // A popup the browser did not put in gets nothing.
  browser_->missing_popup = FCIDM_MENU_EDIT;
  EXPECT_EQ(view_->UIActivate(SVUIA_INPLACEACTIVATE), S_OK);
  EXPECT_EQ(browser_->Popup(FCIDM_MENU_EDIT), nullptr);
  EXPECT_EQ(browser_->Items(FCIDM_MENU_HELP).size(), 4u);

  // Deactivated: the menu goes back, and the window runs no command any more.
  browser_->calls.clear();
  EXPECT_EQ(view_->UIActivate(SVUIA_DEACTIVATE), S_OK);
  EXPECT_EQ(browser_->calls, (std::vector<std::string>{"RemoveMenusSB"}));
  EXPECT_EQ(browser_->menu, nullptr);
  EXPECT_EQ(platform::LiveMenuCount(), menus_before_);
  Command(2);
  Command(19);
  EXPECT_EQ(CurrentMode(), FVM_DETAILS);
  EXPECT_EQ(properties_shown, 0);
}

TEST_F(ViewTest, RowsOfFilesAndFoldersOfSeveralDrivesInNameOrder) {
  Bin('C', "C:\\Docs\\report.doc", "C1.doc", 1536);
  Bin('D', "D:\\Music\\a song.mp3", "D1.mp3", 0);
  Bin('C', "C:\\Old\\Photos", "C2", 0, /*folder=*/true);
  // The stored file's time is shown as it is, without time-zone conversion.
  const auto stamp = std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + std::chrono::hours{14} +
                     std::chrono::minutes{7} + std::chrono::seconds{30};
  std::filesystem::last_write_time(machine_.Host('C', "EMBERIZE/C1.doc"), std::chrono::file_clock::from_sys(stamp));
  // A file past 4 GiB, whose record keeps only the low 32 bits of its size.
  Bin('D', "D:\\Films\\big.iso", "D2.iso", 0);
  std::filesystem::resize_file(machine_.Host('D', "EMBERIZE/D2.iso"), 5ll * 1024 * 1024 * 1024);
  ASSERT_EQ(Open(), S_OK);

  EXPECT_EQ(Captions(), (std::vector<std::string>{"Photos", "a song.mp3", "big.iso", "report.doc"}));
  EXPECT_EQ(form_->LVShred.items()[static_cast<size_t>(Row("big.iso"))].sub_items[3], "5242880 KBytes");
  const auto& columns = form_->LVShred.columns();
  ASSERT_EQ(columns.size(), 5u);
  EXPECT_EQ(columns[1].caption, "Original location");
  EXPECT_TRUE(columns[4].align_right);
  const auto& doc = form_->LVShred.items()[static_cast<size_t>(Row("report.doc"))];
  // The date in the short date and time of the test's locale, C.
  EXPECT_EQ(doc.sub_items, (std::vector<std::string>{"C:\\Docs\\", "03/05/24 14:07", doc.sub_items[2], "2 KBytes"}));
  EXPECT_FALSE(doc.sub_items[2].empty());  // the shell's type name
  EXPECT_EQ(form_->LVShred.items()[static_cast<size_t>(Row("a song.mp3"))].sub_items[3], "1 KBytes");
  const auto& folder = form_->LVShred.items()[static_cast<size_t>(Row("Photos"))];
  EXPECT_EQ(folder.sub_items, (std::vector<std::string>{"", "", "File Folder", ""}));
  // Only files count in the total.
  EXPECT_EQ(browser_->status[0], "Objects: 4");
  EXPECT_EQ(browser_->status[1], "5120.00 MBytes");
  form_->LVShred.SetSelected(Row("big.iso"), true);
  EXPECT_EQ(browser_->status[1], "5120.00 MBytes");
  form_->LVShred.SetSelected(Row("report.doc"), true);
  form_->LVShred.SetSelected(Row("big.iso"), false);
  EXPECT_EQ(browser_->status[1], "1.50 KBytes");

  // Each row carries, byte for byte, the record the bin folder's enumerator hands out for its item
  // (what restoring, shredding and dragging it out act on).
  IEnumIDList* enumerator = nullptr;
  ASSERT_EQ(shell_folder_->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &enumerator), S_OK);
  LPITEMIDLIST id = nullptr;
  std::set<std::string> same;
  while (enumerator->Next(1, &id, nullptr) == S_OK) {
    store::TShredItem handed_out;
    const bool read = store::ReadBinItemId(id, &handed_out);
    CoTaskMemFree(id);
    ASSERT_TRUE(read);
    for (const auto& item : form_->LVShred.items()) {
      const store::TShredItem listed = TView::ItemOf(item);
      if (std::memcmp(&listed, &handed_out, sizeof listed) == 0) same.insert(item.caption);
    }
  }
  enumerator->Release();
  EXPECT_EQ(same, (std::set<std::string>{"Photos", "a song.mp3", "big.iso", "report.doc"}));
}

TEST_F(ViewTest, StatusTextsFollowTheSelection) {
  Bin('C', "C:\\a.txt", "C1.txt", 1000);
  Bin('C', "C:\\b.txt", "C2.txt", 3000);
  Bin('D', "D:\\folder", "D1", 0, true);
  ASSERT_EQ(Open(), S_OK);
  EXPECT_EQ(browser_->status[1], "3.91 KBytes");
  form_->LVShred.SetSelected(Row("a.txt"), true);
  EXPECT_EQ(browser_->status[0], "Selected: 1");
  EXPECT_EQ(browser_->status[1], "1000 Bytes");
  EXPECT_EQ(browser_->Items(FCIDM_MENU_FILE)[0], "15 &Restore");  // the menu follows the selection
  form_->LVShred.SetSelected(Row("b.txt"), true);
  EXPECT_EQ(browser_->status[0], "Selected: 2");
  EXPECT_EQ(browser_->status[1], "3.91 KBytes");
  form_->LVShred.SetSelected(Row("folder"), true);  // counted, no bytes
  EXPECT_EQ(browser_->status[0], "Selected: 3");
  EXPECT_EQ(browser_->status[1], "3.91 KBytes");
  for (int i = 0; i < 3; ++i) form_->LVShred.SetSelected(i, false);
  EXPECT_EQ(browser_->status[0], "Objects: 3");
  EXPECT_EQ(browser_->status[1], "3.91 KBytes");
  EXPECT_EQ(browser_->Items(FCIDM_MENU_FILE)[0], "15 &Restore (grayed)");

  // Invert and select all through the Edit menu's commands.
  Command(21);
  EXPECT_EQ(form_->LVShred.selected_count(), 3);
  Command(21);
  EXPECT_EQ(form_->LVShred.selected_count(), 0);
  Command(20);
  EXPECT_EQ(form_->LVShred.selected_count(), 3);
}

TEST_F(ViewTest, KeysDeleteAndCtrlA) {
  Bin('C', "C:\\a.txt", "C1.txt", 10);
  Bin('C', "C:\\b.txt", "C2.txt", 10);
  ASSERT_EQ(Open(), S_OK);
  // Delete with nothing selected is taken and asks nothing.
  EXPECT_EQ(Key(VK_DELETE), S_OK);
  EXPECT_TRUE(ui_->Events("message").empty());
  // 'A' alone selects nothing; with Ctrl everything, and is still not taken.
  EXPECT_EQ(Key('A'), E_NOTIMPL);
  EXPECT_EQ(form_->LVShred.selected_count(), 0);
  ctrl_down = true;
  EXPECT_EQ(Key('a'), E_NOTIMPL);
  EXPECT_EQ(form_->LVShred.selected_count(), 2);
  MSG up{window_, 0x0101, VK_DELETE, 0, 0, 0, 0};
  EXPECT_EQ(view_->TranslateAccelerator(&up), E_NOTIMPL);
  // Delete with a selection runs the shred, which asks; No keeps everything.
  ui_->Answer(IDNO);
  EXPECT_EQ(Key(VK_DELETE), S_OK);
  EXPECT_EQ(ui_->Events("message").size(), 1u);
  EXPECT_TRUE(HostExists(machine_.Host('C', "EMBERIZE/C1.txt")));
}

TEST_F(ViewTest, ShredSelectedThenAllFromThePopUpWithRowsAndIconFollowing) {
  Bin('C', "C:\\a.txt", "C1.txt", 10);
  Bin('C', "C:\\b.txt", "C2.txt", 20);
  Bin('D', "D:\\c.txt", "D1.txt", 30);
  Bin('D', "D:\\dir", "D2", 0, true);
  const std::string clsid = std::string("CLSID\\") + kEmberboxFolderClsid + "\\DefaultIcon";
  ASSERT_EQ(Open(), S_OK);
  restore::UpdateIcon();
  EXPECT_EQ(platform::ReadStringValue(HKEY_CLASSES_ROOT, clsid), std::string(EMBERBOX_MODULE_PATH) + ",-102");

  // Nothing selected: the pop-up's shred item is disabled, and asks nothing.
  ui_->ChooseMenuItem("Shred1");
  form_->PM.Popup(0, 0);
  EXPECT_FALSE(form_->Shred1.enabled());
  EXPECT_TRUE(form_->EmptyEmberbox1.enabled());
  EXPECT_TRUE(ui_->Events("message").empty());

  form_->LVShred.SetSelected(Row("b.txt"), true);
  form_->LVShred.SetSelected(Row("dir"), true);
  ui_->ChooseMenuItem("Shred1");
  ui_->Answer(IDYES);
  form_->PM.Popup(0, 0);
  ASSERT_EQ(ui_->Events("message").size(), 1u);
  EXPECT_FALSE(HostExists(machine_.Host('C', "EMBERIZE/C2.txt")));
  EXPECT_FALSE(HostExists(machine_.Host('D', "EMBERIZE/D2")));
  EXPECT_TRUE(HostExists(machine_.Host('C', "EMBERIZE/C1.txt")));
  // The run's icon refresh reached the browser, which refreshed the view.
  EXPECT_GE(browser_->CountCalls("refresh"), 1);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a.txt", "c.txt"}));
  EXPECT_EQ(browser_->status[0], "Objects: 2");

  // All of it through the merged File menu's command.
  ui_->Answer(IDYES);
  Command(18);
  EXPECT_TRUE(Captions().empty());
  EXPECT_EQ(browser_->status[0], "Objects: 0");
  EXPECT_FALSE(HostExists(machine_.Host('D', "EMBERIZE/D1.txt")));
  EXPECT_EQ(platform::ReadStringValue(HKEY_CLASSES_ROOT, clsid), std::string(EMBERBOX_MODULE_PATH) + ",-101");
  // An empty view asks nothing.
  ui_->Clear();
  Command(11);
  EXPECT_TRUE(ui_->Events("message").empty());
}

TEST_F(ViewTest, RestoreMovesTheSelectionBack) {
  Bin('C', "C:\\Docs\\a.txt", "C1.txt", 10);
  Bin('D', "D:\\b.txt", "D1.txt", 10);
  std::filesystem::create_directories(machine_.Host('C', "Docs"));
  ASSERT_EQ(Open(), S_OK);
  Command(15);  // nothing selected: nothing
  EXPECT_TRUE(HostExists(machine_.Host('C', "EMBERIZE/C1.txt")));
  form_->LVShred.SetSelected(Row("a.txt"), true);
  ui_->ChooseMenuItem("Restore1");
  form_->PM.Popup(0, 0);
  EXPECT_TRUE(HostExists(machine_.Host('C', "Docs/a.txt")));
  EXPECT_FALSE(HostExists(machine_.Host('C', "EMBERIZE/C1.txt")));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"b.txt"}));
}

TEST_F(ViewTest, RefilledOnSettingChangeAndTidiedByTheTimerAfterADrag) {
  Bin('C', "C:\\a.txt", "C1.txt", 10);
  ASSERT_EQ(Open(), S_OK);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a.txt"}));
  Bin('D', "D:\\b.txt", "D1.txt", 10);
  SendMessageA(window_, WM_SETTINGCHANGE, 0, 0);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a.txt", "b.txt"}));

  // A drag moved a.txt out of the bin: the timer compacts the index and refreshes the icon once.
  std::filesystem::rename(machine_.Host('C', "EMBERIZE/C1.txt"), machine_.Host('C', "a.txt"));
  form_->Timer1.SetEnabled(true);
  form_->Timer1.Tick();
  EXPECT_FALSE(form_->Timer1.enabled());
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "EMBERIZE/info.shr")), "");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"b.txt"}));  // through the icon's refresh
}

// A drop that moved an item out of the bin asks whether to replace a file of the same name at its
// target; the view's timer comes while the question is open. The tidy step waits for the answer,
// looking again every half second without blocking the question, and then runs once.
TEST_F(ViewTest, TheTidyTimerWaitsWhileTheDropAsksWhetherToReplaceAFile) {
  Bin('C', "C:\\Docs\\a.txt", "C1.txt", 10);
  Bin('C', "C:\\b.txt", "C2.txt", 20);
  ASSERT_EQ(Open(), S_OK);
  const std::string index = machine_.Host('C', "EMBERIZE/info.shr");
  const std::string before = ReadHostFile(index);
  testing::MakeHostFolders(machine_.Host('C', "Target"));
  WriteHostFile(machine_.Host('C', "Target/a.txt"), "older a");
  form_->Timer1.SetEnabled(true);  // as a drag that ended in a drop starts it

  int asked = 0;
  ui_->AnswerMessage([&](const platform::ui::MessageBoxRequest& box) {
    ++asked;
    EXPECT_EQ(box.caption, "Confirm File Replace");
    EXPECT_NE(FindWindowA("#32770", "Confirm File Replace"), nullptr) << "the question is a window of the machine";
    for (int tick = 0; tick < 2; ++tick) {
      form_->Timer1.Tick();
      EXPECT_TRUE(form_->Timer1.enabled()) << "the timer looks again later";
      EXPECT_EQ(form_->Timer1.interval, 500);
    }
    EXPECT_EQ(ReadHostFile(index), before) << "tidied while the question was open";
    EXPECT_EQ(Captions(), (std::vector<std::string>{"a.txt", "b.txt"}));
    return IDYES;
  });
  // The drop target's move, as a folder window makes it.
  SHFILEOPSTRUCTA move{};
  move.wFunc = FO_MOVE;
  const std::string from = std::string("C:\\EMBERIZE\\C1.txt") + '\0';
  const std::string to = std::string("C:\\Target\\a.txt") + '\0';
  move.pFrom = from.c_str();
  move.pTo = to.c_str();
  move.fFlags = FOF_MULTIDESTFILES;
  EXPECT_EQ(SHFileOperationA(&move), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "Target/a.txt")), std::string(10, 'x'));
  EXPECT_EQ(FindWindowA("#32770", nullptr), nullptr);

  // Answered: the next look tidies, once.
  form_->Timer1.Tick();
  EXPECT_FALSE(form_->Timer1.enabled());
  EXPECT_EQ(form_->Timer1.interval, 1000);
  EXPECT_EQ(ReadHostFile(index), "C:\\b.txt\r\nC:\\EMBERIZE\\C2.txt\r\n");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"b.txt"}));  // through the icon's refresh
}

TEST_F(ViewTest, DoubleClickFocusAndTheSelectionAsRows) {
  Bin('C', "C:\\Docs\\a.txt", "C1.txt", 2048);
  Bin('C', "C:\\dir", "C2", 0, true);
  ASSERT_EQ(Open(), S_OK);
  form_->LVShred.DblClick();
  EXPECT_EQ(properties_shown, 1);
  // Activated, by the focus entering the form or by its window's WM_SETFOCUS: the browser is told and
  // the list gets the focus.
  ui_->Clear();
  form_->Activate();
  EXPECT_EQ(browser_->CountCalls("OnViewWindowActive"), 1);
  ASSERT_EQ(ui_->Events("focus").size(), 1u);
  EXPECT_EQ(ui_->Events("focus")[0].control, "LVShred");
  SendMessageA(window_, 0x0007 /* WM_SETFOCUS */, 0, 0);
  EXPECT_EQ(browser_->CountCalls("OnViewWindowActive"), 2);
  EXPECT_EQ(ui_->Events("focus", "LVShred").size(), 2u);

  Command(20);
  const std::vector<BinRow> rows = form_->SelectedRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].original_path, "C:\\Docs\\a.txt");
  EXPECT_EQ(rows[0].stored_path, "C:\\EMBERIZE\\C1.txt");
  EXPECT_TRUE(rows[0].is_file);
  EXPECT_EQ(rows[0].size, 2048);
  EXPECT_FALSE(rows[1].is_file);
  EXPECT_EQ(rows[1].size, -1);
}

TEST_F(ViewTest, ADeactivatedViewHandsTheBrowserNoMenuButStillRefills) {
  Bin('C', "C:\\a.txt", "C1.txt", 10);
  ASSERT_EQ(Open(), S_OK);
  view_->UIActivate(SVUIA_ACTIVATE_FOCUS);
  view_->UIActivate(SVUIA_DEACTIVATE);
  browser_->calls.clear();
  Bin('C', "C:\\b.txt", "C2.txt", 10);
  EXPECT_EQ(view_->Refresh(), S_OK);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(browser_->CountCalls("InsertMenusSB"), 0);
  EXPECT_EQ(browser_->menu, nullptr);
  EXPECT_EQ(browser_->status[0], "Objects: 2");
}

TEST_F(ViewTest, TooltipsAndMenuHelp) {
  ASSERT_EQ(Open(), S_OK);
  TOOLTIPTEXTA tip{};
  std::strcpy(tip.szText, "unchanged");
  struct Case {
    UINT id;
    const char* text;
  } cases[] = {{10, "Emberize Selected"}, {2, "View as Icons"}, {12, "Properties"}, {16, "unchanged"}, {1021, "unchanged"}};
  for (const Case& c : cases) {
    std::strcpy(tip.szText, "unchanged");
    tip.hdr = {browser_->toolbar, c.id, TTN_NEEDTEXTA};
    SendMessageA(window_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip));
    EXPECT_STREQ(tip.szText, c.text) << c.id;
  }
  SendMessageA(window_, WM_MENUSELECT, 15, 0);
  EXPECT_EQ(browser_->status_text, u"Restore selected object(s).");
  for (WPARAM id : {19, 27, 16}) {
    SendMessageA(window_, WM_MENUSELECT, id | (0x8000u << 16), 0);
    EXPECT_EQ(browser_->status_text, u"Restore selected object(s).") << id;
  }
}

TEST_F(ViewTest, HelpAndAbout) {
  ASSERT_EQ(Open(), S_OK);
  // No TWPath: nothing shown, and the host suite's key is made.
  ui_->Clear();
  Command(26);
  EXPECT_TRUE(ui_->events().empty()) << ui_->events()[0].kind;
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kHostSuiteKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);

  // TWPath naming a folder without the help file: the person is told.
  SetValue(HKEY_CURRENT_USER, kHostSuiteKey, "TWPath", "C:\\Tunewright\\");
  EXPECT_EQ(HostHelpFile(), "C:\\Tunewright\\Tunewright.hlp");
  Command(26);
  const auto messages = ui_->Events("message");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].text.find("C:\\Tunewright\\Tunewright.hlp"), std::string::npos);

  // With the file there, the desktop's viewer is started with it.
  std::filesystem::create_directories(machine_.Host('C', "Tunewright"));
  WriteHostFile(machine_.Host('C', "Tunewright/Tunewright.hlp"), "help");
  const std::string seen = machine_.root() + "/viewer-saw";
  const std::string viewer = machine_.root() + "/viewer.sh";
  WriteHostFile(viewer, "#!/bin/sh\necho \"$1\" > '" + seen + "'\n");
  std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
  setenv("EMBERBOX_HELP_VIEWER", viewer.c_str(), 1);
  ui_->Clear();
  Command(26);
  unsetenv("EMBERBOX_HELP_VIEWER");
  EXPECT_TRUE(ui_->Events("message").empty());
  for (int i = 0; i < 100 && !HostExists(seen); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadHostFile(seen), machine_.Host('C', "Tunewright/Tunewright.hlp") + "\n");

  // About: a modal form with the product, the version the project builds and its licence.
  ui_->Clear();
  Command(27);
  const auto shown = ui_->Events("modal");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].form, "TFMAbout");
  EXPECT_EQ(shown[0].text, "About Emberbox");
  std::map<std::string, std::string> captions;
  for (const auto& event : ui_->Events("caption")) {
    if (event.form == "TFMAbout") captions[event.control] = event.text;
  }
  EXPECT_EQ(captions["LProduct"], "Emberbox");
  EXPECT_EQ(captions["LVersion"], "Version " EMBERBOX_PROJECT_VERSION);
  EXPECT_NE(captions["LLicence"].find("MIT licence"), std::string::npos) << captions["LLicence"];
}

TEST_F(ViewTest, ABrowserWithoutAWindowGetsNoViewWindowButTheRestIsDone) {
  Bin('C', "C:\\a.txt", "C1.txt", 10);
  EXPECT_EQ(Open(false, FVM_ICON, /*no_window=*/true), E_UNEXPECTED);
  EXPECT_EQ(window_, nullptr);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a.txt"}));
  EXPECT_EQ(browser_->buttons.size(), 6u);
  EXPECT_EQ(CurrentMode(), FVM_ICON);
}

TEST_F(ViewTest, TheViewHoldsItsFolder) {
  Bin('C', "C:\\a.txt", "C1.txt", 10);
  IShellFolder* folder = nullptr;
  ASSERT_EQ((new shell::TEmberboxFolder)->QueryInterface(IID_IShellFolder, reinterpret_cast<void**>(&folder)), S_OK);
  ASSERT_EQ(folder->CreateViewObject(nullptr, IID_IShellView, reinterpret_cast<void**>(&view_)), S_OK);
  folder->Release();  // the browser lets go of the folder first
  browser_ = new TestBrowser(false);
  browser_->AddRef();
  FOLDERSETTINGS settings{FVM_LIST, 0};
  RECT place{0, 0, 100, 100};
  ASSERT_EQ(view_->CreateViewWindow(nullptr, &settings, browser_, &place, &window_), S_OK);
  form_ = static_cast<TEmberboxView*>(view_)->Form();
  EXPECT_EQ(view_->Refresh(), S_OK);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a.txt"}));
}

TEST_F(ViewTest, WithoutAWindowTheViewAnswersNotImplemented) {
  IShellView* view = nullptr;
  ASSERT_EQ(shell_folder_->CreateViewObject(nullptr, IID_IShellView, reinterpret_cast<void**>(&view)), S_OK);
  IShellView* other = nullptr;
  ASSERT_EQ(shell_folder_->CreateViewObject(nullptr, IID_IShellView, reinterpret_cast<void**>(&other)), S_OK);
  EXPECT_NE(view, other);
  void* none = &none;
  EXPECT_EQ(view->QueryInterface(IID_IOleWindow, &none), E_NOINTERFACE);
  FOLDERSETTINGS settings{9, 9};
  EXPECT_EQ(view->GetCurrentInfo(&settings), E_NOTIMPL);
  EXPECT_EQ(settings.ViewMode, 9u);
  MSG del{nullptr, WM_KEYDOWN, VK_DELETE, 0, 0, 0, 0};
  EXPECT_EQ(view->TranslateAccelerator(&del), E_NOTIMPL);
  HWND window = reinterpret_cast<HWND>(1);
  EXPECT_EQ(view->GetWindow(&window), S_OK);
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(view->Release(), 0u);
  EXPECT_EQ(other->Release(), 0u);
}

}  // namespace
}  // namespace emberbox::view
