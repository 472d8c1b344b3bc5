// A folder's view inside a browser window, and the browser that hosts it: IShellView, which a
// folder hands out from CreateViewObject, and IShellBrowser, through which the view adds its buttons
// to the browser's toolbar, its parts to the status bar and its items to the browser's menus.
//
// The browser's toolbar and status bar are windows of the browser's process (windows.h child
// windows) that answer the common controls' messages below, sent through SendControlMsg (or
// SendMessageA to the window GetControlWindow gives). Messages whose lParam points at data (the
// buttons of TB_ADDBUTTONS, the texts of SB_SETTEXTA, the NMHDR of WM_NOTIFY) are only ever sent
// within one process. The browser sends the view's window WM_COMMAND with the command id of a
// merged menu item or toolbar button, WM_NOTIFY for toolbar notifications (TBN_DROPDOWN,
// TTN_NEEDTEXTA), WM_INITMENUPOPUP before one of its menus opens and WM_MENUSELECT while a person
// hovers over an item; key presses go to the view's TranslateAccelerator first.
#pragma once

#include <cstdint>

#include "platform/com/com.h"
#include "platform/shell/shell_item_id.h"
#include "platform/ui/property_sheet.h"
#include "platform/windows/menus.h"
#include "platform/windows/windows.h"

inline constexpr IID IID_IOleWindow{0x00000114, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IShellView{0x000214E3, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IShellBrowser{0x000214E2, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct RECT {
  LONG left, top, right, bottom;
};

// A window message as a message loop hands it on (TranslateAccelerator).
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  LONG pt_x, pt_y;
};
using LPMSG = MSG*;

constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_DELETE = 0x2E;

// The folder settings a browser opens a view with.
constexpr UINT FVM_ICON = 1, FVM_SMALLICON = 2, FVM_LIST = 3, FVM_DETAILS = 4;
constexpr UINT FWF_AUTOARRANGE = 0x1;
struct FOLDERSETTINGS {
  UINT ViewMode;
  UINT fFlags;
};
using LPFOLDERSETTINGS = FOLDERSETTINGS*;
using LPCFOLDERSETTINGS = const FOLDERSETTINGS*;

// UIActivate's states.
constexpr UINT SVUIA_DEACTIVATE = 0, SVUIA_ACTIVATE_NOFOCUS = 1, SVUIA_ACTIVATE_FOCUS = 2, SVUIA_INPLACEACTIVATE = 3;

// The browser's controls (GetControlWindow, SendControlMsg) and SetToolbarItems' flags.
constexpr UINT FCW_STATUS = 1, FCW_TOOLBAR = 2, FCW_TREE = 3;
constexpr UINT FCT_MERGE = 0x1, FCT_CONFIGABLE = 0x2, FCT_ADDTOBEGINNING = 0x4;

// The ids of the browser's own popups in a shared menu (InsertMenusSB puts them in).
constexpr UINT FCIDM_MENU_FILE = 0x8000, FCIDM_MENU_EDIT = 0x8040, FCIDM_MENU_VIEW = 0x8080,
               FCIDM_MENU_HELP = 0x8100;

// The widths of the menu groups InsertMenusSB is given and writes back.
struct OLEMENUGROUPWIDTHS {
  LONG width[6];
};
using LPOLEMENUGROUPWIDTHS = OLEMENUGROUPWIDTHS*;
using HOLEMENU = void*;

// Toolbar buttons, as TB_ADDBUTTONS and SetToolbarItems take them.
constexpr BYTE TBSTATE_CHECKED = 0x01, TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTYLE_BUTTON = 0x00, TBSTYLE_SEP = 0x01, TBSTYLE_CHECK = 0x02, TBSTYLE_DROPDOWN = 0x08;
constexpr DWORD TBSTYLE_EX_DRAWDDARROWS = 0x1;
struct TBBUTTON {
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  BYTE bReserved[6];
  DWORD_PTR dwData;
  INT_PTR iString;
};
using LPTBBUTTON = TBBUTTON*;
using LPCTBBUTTON = const TBBUTTON*;
using LPTBBUTTONSB = LPTBBUTTON;

// The common controls' own bitmaps of standard and view images (TB_ADDBITMAP), and the places of
// the images used here.
inline HANDLE const HINST_COMMCTRL = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
constexpr UINT_PTR IDB_STD_SMALL_COLOR = 0, IDB_VIEW_SMALL_COLOR = 4;
constexpr int STD_PROPERTIES = 10;
constexpr int VIEW_LARGEICONS = 0, VIEW_SMALLICONS = 1, VIEW_LIST = 2, VIEW_DETAILS = 3, VIEW_VIEWMENU = 12;
struct TBADDBITMAP {
  HANDLE hInst;
  UINT_PTR nID;
};

// Toolbar messages.
constexpr UINT TB_CHECKBUTTON = WM_USER + 2;
constexpr UINT TB_ISBUTTONCHECKED = WM_USER + 10;
constexpr UINT TB_ADDBITMAP = WM_USER + 19;
constexpr UINT TB_ADDBUTTONSA = WM_USER + 20;
constexpr UINT TB_DELETEBUTTON = WM_USER + 22;
constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;
constexpr UINT TB_BUTTONSTRUCTSIZE = WM_USER + 30;
constexpr UINT TB_GETRECT = WM_USER + 51;
constexpr UINT TB_SETEXTENDEDSTYLE = WM_USER + 84;
constexpr UINT TB_GETEXTENDEDSTYLE = WM_USER + 85;

// Status bar messages.
constexpr UINT SB_SETTEXTA = WM_USER + 1;
constexpr UINT SB_GETTEXTA = WM_USER + 2;
constexpr UINT SB_SETPARTS = WM_USER + 4;
constexpr UINT SB_GETPARTS = WM_USER + 6;
constexpr UINT SB_SIMPLE = WM_USER + 9;

// Notifications (WM_NOTIFY's NMHDR code).
constexpr UINT TBN_DROPDOWN = 0U - 710U;
constexpr UINT TTN_NEEDTEXTA = 0U - 520U;

struct NMTOOLBARA {
  NMHDR hdr;
  int iItem;
  TBBUTTON tbButton;
  int cchText;
  LPSTR pszText;
  RECT rcButton;
};

struct TOOLTIPTEXTA {
  NMHDR hdr;
  LPSTR lpszText;
  char szText[80];
  HANDLE hinst;
  UINT uFlags;
  LPARAM lParam;
};

struct IShellBrowser;
using LPFNSVADDPROPSHEETPAGE = BOOL (*)(HPROPSHEETPAGE, LPARAM);

struct IOleWindow : IUnknown {
  static constexpr const IID& iid = IID_IOleWindow;
  virtual HRESULT GetWindow(HWND* window) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL enter_mode) = 0;
};

struct IShellView : IOleWindow {
  static constexpr const IID& iid = IID_IShellView;
  // A key the browser's message loop got: S_OK when the view took it.
  virtual HRESULT TranslateAccelerator(LPMSG message) = 0;
  virtual HRESULT EnableModeless(BOOL enable) = 0;
  virtual HRESULT UIActivate(UINT state) = 0;
  virtual HRESULT Refresh() = 0;
  virtual HRESULT CreateViewWindow(IShellView* previous, LPCFOLDERSETTINGS settings, IShellBrowser* browser,
                                   RECT* place, HWND* window) = 0;
  virtual HRESULT DestroyViewWindow() = 0;
  virtual HRESULT GetCurrentInfo(LPFOLDERSETTINGS settings) = 0;
  virtual HRESULT AddPropertySheetPages(DWORD reserved, LPFNSVADDPROPSHEETPAGE add_page, LPARAM lparam) = 0;
  virtual HRESULT SaveViewState() = 0;
  virtual HRESULT SelectItem(LPCITEMIDLIST item, UINT flags) = 0;
  virtual HRESULT GetItemObject(UINT item, REFIID iid, void** object) = 0;
};

struct IShellBrowser : IOleWindow {
  static constexpr const IID& iid = IID_IShellBrowser;
  // Puts the browser's own popups (File, Edit, View, Help: FCIDM_MENU_*) into an empty shared menu.
  virtual HRESULT InsertMenusSB(HMENU shared, LPOLEMENUGROUPWIDTHS widths) = 0;
  // Shows `shared` as the browser's menu (null: the browser's own menu again).
  virtual HRESULT SetMenuSB(HMENU shared, HOLEMENU ole_menu, HWND active_object) = 0;
  // Takes the browser's popups back out of `shared`, before the view destroys it.
  virtual HRESULT RemoveMenusSB(HMENU shared) = 0;
  virtual HRESULT SetStatusTextSB(const WCHAR* text) = 0;
  virtual HRESULT EnableModelessSB(BOOL enable) = 0;
  virtual HRESULT TranslateAcceleratorSB(LPMSG message, WORD id) = 0;
  virtual HRESULT BrowseObject(LPCITEMIDLIST item, UINT flags) = 0;
  virtual HRESULT GetViewStateStream(DWORD mode, IUnknown** stream) = 0;
  virtual HRESULT GetControlWindow(UINT id, HWND* window) = 0;
  virtual HRESULT SendControlMsg(UINT id, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) = 0;
  virtual HRESULT QueryActiveShellView(IShellView** view) = 0;
  virtual HRESULT OnViewWindowActive(IShellView* view) = 0;
  // Adds `count` buttons to the toolbar (FCT_MERGE: after the browser's own).
  virtual HRESULT SetToolbarItems(LPTBBUTTONSB buttons, UINT count, UINT flags) = 0;
};

// The state of a key when the message being handled was sent: negative while it is down. Keys
// are read from the source a toolkit installs (a process with none sees every key up).
SHORT GetKeyState(int virtual_key);
namespace emberbox::platform {
void SetKeyStateSource(bool (*is_down)(int virtual_key));
}  // namespace emberbox::platform
