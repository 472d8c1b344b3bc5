// Where a browser window hosts a folder's view (IShellView): the browser object the view talks to
// (IShellBrowser, a COM object the site owns and counts), the toolbar, status bar and menu bar the
// view merges into, and the view's life in the window: CreateViewWindow with the folder settings and
// the place of the host widget, UIActivate(SVUIA_ACTIVATE_FOCUS), and DestroyViewWindow and Release
// when the window browses away or closes.
//
// The browser window's handle is the view's parent: forms the view hosts in it are drawn in the host
// widget. While a view is hosted, Delete and Ctrl+A pressed in the host go to the view's
// TranslateAccelerator first (a WM_KEYDOWN with the virtual key), and a shell refresh reaches the
// view's window as WM_SETTINGCHANGE.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "explorer/browser_menus.h"
#include "explorer/browser_status_bar.h"
#include "explorer/browser_toolbar.h"
#include "platform/shell/shell_desktop.h"
#include "platform/shell/shell_view.h"

class QMenuBar;
class QStatusBar;
class QToolBar;

namespace emberbox::explorer {

class ShellBrowser;

// The bin folder and its view object, bound through its desktop item; E_NOINTERFACE while the folder
// makes no views, or the first failure on the way (then neither is handed out). The folder must
// outlive its view: whoever hosts the view keeps the folder until the view is gone.
HRESULT CreateBinView(HWND owner, IShellFolder** folder, IShellView** view);

class ViewSite : public QObject {
 public:
  ViewSite(HWND browser, QToolBar& toolbar, QStatusBar& status, QMenuBar& menu_bar, QWidget& host, ToolbarKind kind,
           std::function<void(UINT)> browser_command);
  ~ViewSite() override;

  // Hosts `view` of `folder` (the site takes a reference to each, and keeps the folder until the
  // view is gone; a null folder for a view that needs none) in the host widget. False, with nothing
  // hosted, when it made no window.
  bool Host(IShellView* view, IUnknown* folder = nullptr, UINT view_mode = FVM_DETAILS);
  // Takes the hosted view down (nothing when none is hosted).
  void Release();
  IShellView* view() const { return view_; }
  HWND view_window() const { return view_window_; }
  // The browser object the view was given.
  IShellBrowser* browser() const;

  // A shell refresh: the view's window gets WM_SETTINGCHANGE.
  void Refresh();
  // The browser's own menu shows `state` (Up, the toolbar's kind).
  void SetMenuState(const BrowserMenuState& state);
  const BrowserMenuState& menu_state() const { return state_; }

  BrowserToolbar& toolbar() { return toolbar_; }
  BrowserStatusBar& status() { return status_; }
  BrowserMenuBar& menus() { return menus_; }
  HMENU own_menu() const { return own_menu_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class ShellBrowser;

  HWND browser_;
  QWidget& host_;
  BrowserToolbar toolbar_;
  BrowserStatusBar status_;
  BrowserMenuBar menus_;
  BrowserMenuState state_;
  HMENU own_menu_ = nullptr;
  ShellBrowser* site_ = nullptr;
  IShellView* view_ = nullptr;
  IUnknown* folder_ = nullptr;
  HWND view_window_ = nullptr;
  bool ole_ = false;
};

}  // namespace emberbox::explorer
