// The menus of a browser window: its own File, Edit, View and Help popups (with the browser's
// commands: Close; Up one level, Refresh and the toolbar's kind; About), which InsertMenusSB puts into
// a hosted view's shared menu (each popup found there by its FCIDM_MENU_* id) and RemoveMenusSB takes
// out again, and the menu bar that draws whichever menu the window shows (the shared one, or the
// browser's own).
//
// The bar is drawn from the menu each time a popup opens: before it opens the view's window gets
// WM_INITMENUPOPUP (the popup's handle, its place), so the marks and states the view sets then are the
// ones drawn; hovering over an item sends WM_MENUSELECT (MAKEWPARAM(id, flags), the popup) and
// choosing one of the view's items WM_COMMAND(id). The browser's own commands go to the browser.
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "explorer/browser_toolbar.h"
#include "platform/shell/shell_view.h"

class QMenu;
class QMenuBar;

namespace emberbox::explorer {

// The browser's own commands.
inline constexpr UINT kCloseCommand = 0xA001;
inline constexpr UINT kUpCommand = 0xA010, kRefreshCommand = 0xA011;
inline constexpr UINT kClassicToolbarCommand = 0xA020, kViewsToolbarCommand = 0xA021;
inline constexpr UINT kAboutCommand = 0xA030;
constexpr bool IsBrowserCommand(UINT id) { return id >= 0xA000 && id < 0xB000; }

// What the browser's own items show.
struct BrowserMenuState {
  bool can_go_up = false;
  ToolbarKind toolbar = ToolbarKind::kViews;
};

// Puts fresh File, Edit, View and Help popups with the browser's own items at the end of `shared`.
void InsertBrowserMenus(HMENU shared, const BrowserMenuState& state);
// Takes them out of `shared` and destroys them, with whatever the view added to them.
void RemoveBrowserMenus(HMENU shared);

class BrowserMenuBar {
 public:
  // `command` runs the browser's own commands; `status` shows a transient text (empty: clears it).
  BrowserMenuBar(QMenuBar& bar, std::function<void(UINT)> command, std::function<void(const std::string&)> status);
  // Takes its popups off the bar.
  ~BrowserMenuBar();
  BrowserMenuBar(const BrowserMenuBar&) = delete;
  BrowserMenuBar& operator=(const BrowserMenuBar&) = delete;

  // Draws `menu` (soon, from the event loop: a command chosen from the bar may change it).
  void Show(HMENU menu);
  HMENU shown() const { return menu_; }
  // The window that gets the menu messages and the commands that are not the browser's.
  void SetTarget(HWND target) { target_ = target; }

  // The drawn popup of `popup_id` (FCIDM_MENU_*), filled as when it opens; null when there is none.
  QMenu* Open(UINT popup_id);
  QMenuBar& bar() { return bar_; }

 private:
  void Rebuild();
  void Clear();
  void Fill(QMenu& menu, UINT popup_id);

  QMenuBar& bar_;
  std::function<void(UINT)> command_;
  std::function<void(const std::string&)> status_;
  HMENU menu_ = nullptr;
  HWND target_ = nullptr;
  bool rebuild_due_ = false;
  QObject context_;  // what the bar's signals reach this through; goes with it
};

}  // namespace emberbox::explorer
