/*
 * Builds the browser's own popups into a shared menu and draws whichever menu the window shows as
 * a Qt menu bar. InsertBrowserMenus and RemoveBrowserMenus add and remove the File, Edit, View and
 * Help popups by their FCIDM ids. BrowserMenuBar records the menu in Show and rebuilds the bar
 * later from the event loop. Each Qt popup is refilled from its menu popup when it opens. Hovering
 * and choosing are sent back as WM_MENUSELECT and WM_COMMAND, or go to the browser's command
 * callback. All signal connections go through context_, so they end with the object.
 */
#include "explorer/browser_menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "platform/ui/property_sheet.h"
#include "platform/ui/qt/qt_menu.h"

namespace emberbox::explorer {

namespace {

constexpr UINT kPopupIds[] = {FCIDM_MENU_FILE, FCIDM_MENU_EDIT, FCIDM_MENU_VIEW, FCIDM_MENU_HELP};
// Added to the flags sent with WM_MENUSELECT, so the target sees the hovered item as highlighted.
constexpr UINT MF_HILITE = 0x0080;

HMENU PopupOf(HMENU menu, UINT popup_id) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_SUBMENU;
  // The popup is looked up by command id (FALSE), so it is found wherever the view has moved it;
  // null when absent.
  return GetMenuItemInfoA(menu, popup_id, FALSE, &info) ? info.hSubMenu : nullptr;
}

int PlaceOf(HMENU menu, UINT popup_id) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID;
    // Returns the position of the popup with this id, or -1 when it is absent, because DeleteMenu
    // and WM_INITMENUPOPUP here take positions.
    if (GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info) && info.wID == popup_id) return i;
  }
  return -1;
}

void AddItem(HMENU popup, UINT id, const char* text, UINT state = MFS_ENABLED, bool radio = false) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_STRING;
  info.fType = radio ? MFT_RADIOCHECK : MFT_STRING;
  info.fState = state;
  info.wID = id;
  info.dwTypeData = const_cast<LPSTR>(text);
  // 0xFFFFFFFF by position appends the item at the end.
  InsertMenuItemA(popup, 0xFFFFFFFF, TRUE, &info);
}

void AddPopup(HMENU menu, UINT id, const char* text, HMENU popup) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STRING;
  info.fType = MFT_STRING;
  info.wID = id;
  info.hSubMenu = popup;
  info.dwTypeData = const_cast<LPSTR>(text);
  InsertMenuItemA(menu, 0xFFFFFFFF, TRUE, &info);
}

}  // namespace

void InsertBrowserMenus(HMENU shared, const BrowserMenuState& state) {
  HMENU file = CreatePopupMenu();
  AddItem(file, kCloseCommand, "&Close");
  HMENU edit = CreatePopupMenu();
  HMENU view = CreatePopupMenu();
  AddItem(view, kUpCommand, "&Up One Level", state.can_go_up ? MFS_ENABLED : MFS_GRAYED);
  AddItem(view, kRefreshCommand, "R&efresh\tF5");
  AppendMenuA(view, MF_SEPARATOR, 0, nullptr);
  HMENU toolbar = CreatePopupMenu();
  const bool classic = state.toolbar == ToolbarKind::kClassic;
  AddItem(toolbar, kClassicToolbarCommand, "&Classic Buttons", classic ? MFS_CHECKED : MFS_UNCHECKED, true);
  AddItem(toolbar, kViewsToolbarCommand, "&Views Button", classic ? MFS_UNCHECKED : MFS_CHECKED, true);
  // The Toolbar submenu has id 0; its two radio items mirror the toolbar kind, with exactly one of
  // them checked.
  AddPopup(view, 0, "&Toolbar", toolbar);
  HMENU help = CreatePopupMenu();
  AddItem(help, kAboutCommand, "&About Emberbox Explorer");
  AddPopup(shared, FCIDM_MENU_FILE, "&File", file);
  AddPopup(shared, FCIDM_MENU_EDIT, "&Edit", edit);
  AddPopup(shared, FCIDM_MENU_VIEW, "&View", view);
  AddPopup(shared, FCIDM_MENU_HELP, "&Help", help);
}

void RemoveBrowserMenus(HMENU shared) {
  for (UINT id : kPopupIds) {
    const int place = PlaceOf(shared, id);
    // A popup removed by position is destroyed with its submenu; an id that is not present is
    // skipped.
    if (place >= 0) DeleteMenu(shared, static_cast<UINT>(place), MF_BYPOSITION);
  }
}

BrowserMenuBar::BrowserMenuBar(QMenuBar& bar, std::function<void(UINT)> command,
                               std::function<void(const std::string&)> status)
    : bar_(bar), command_(std::move(command)), status_(std::move(status)) {}

BrowserMenuBar::~BrowserMenuBar() { Clear(); }

void BrowserMenuBar::Clear() {
  // The old popups may still be on their way out of a choice made in them.
  for (QAction* action : bar_.actions()) {
    bar_.removeAction(action);
    if (QMenu* menu = action->menu()) {
      QObject::disconnect(menu, nullptr, &context_, nullptr);
      menu->deleteLater();
    }
  }
}

void BrowserMenuBar::Show(HMENU menu) {
  menu_ = menu;
  // Several Show calls before the event loop runs collapse into one rebuild, which draws the last
  // menu given.
  if (rebuild_due_) return;
  rebuild_due_ = true;
  QTimer::singleShot(0, &context_, [this] {
    rebuild_due_ = false;
    Rebuild();
  });
}

void BrowserMenuBar::Rebuild() {
  Clear();
  for (int i = 0, n = GetMenuItemCount(menu_); i < n; ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_SUBMENU;
    // Only items that have submenus become popups on the bar; plain items are skipped.
    if (!GetMenuItemInfoA(menu_, static_cast<UINT>(i), TRUE, &info) || !info.hSubMenu) continue;
    char text[128] = {};
    GetMenuStringA(menu_, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    auto* popup = new QMenu(QString::fromLocal8Bit(text), &bar_);
    const UINT id = info.wID;
    // Open finds the popup again by this name, which holds the id in hex.
    popup->setObjectName(QStringLiteral("Menu%1").arg(id, 0, 16));
    QObject::connect(popup, &QMenu::aboutToShow, &context_, [this, popup, id] { Fill(*popup, id); });
    QObject::connect(popup, &QMenu::aboutToHide, &context_, [this] { status_(""); });
    QObject::connect(popup, &QMenu::hovered, &context_, [this, id](QAction* action) {
      const UINT item = platform::ui::qt::CommandOf(*action);
      HMENU sub = PopupOf(menu_, id);
      if (!item || !target_ || !sub) return;
      const UINT state = GetMenuState(sub, item, MF_BYCOMMAND);
      // 0xFFFFFFFF means the item was not found and contributes no flags. Otherwise only the low
      // word of the state is kept, so an enabled item with state 0 is sent with flags 0x0080.
      const UINT flags = (state == 0xFFFFFFFF ? 0 : state & 0xFFFF) | MF_HILITE;
      SendMessageA(target_, WM_MENUSELECT, MAKEWPARAM(static_cast<WORD>(item), static_cast<WORD>(flags)),
                   reinterpret_cast<LPARAM>(sub));
    });
    QObject::connect(popup, &QMenu::triggered, &context_, [this](QAction* action) {
      const UINT item = platform::ui::qt::CommandOf(*action);
      if (!item) return;
      // Ids from 0xA000 up to 0xAFFF go to the browser's callback. Any other nonzero id goes to
      // the target as WM_COMMAND, or nowhere when there is no target.
      if (IsBrowserCommand(item)) {
        command_(item);
      } else if (target_) {
        SendMessageA(target_, WM_COMMAND, item, 0);
      }
    });
    // An empty popup (the browser's Edit with no view) is not offered.
    popup->menuAction()->setVisible(GetMenuItemCount(info.hSubMenu) > 0);
    bar_.addMenu(popup);
  }
}

void BrowserMenuBar::Fill(QMenu& menu, UINT popup_id) {
  HMENU sub = PopupOf(menu_, popup_id);
  if (sub && target_) {
    // The target gets WM_INITMENUPOPUP before the popup is copied, so the states it sets are the
    // ones drawn. The popup is looked up again afterwards in case that handling changed the menu.
    SendMessageA(target_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(static_cast<WORD>(PlaceOf(menu_, popup_id)), 0));
  }
  menu.clear();
  // Submenus of an earlier fill go with it.
  for (QMenu* old : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
  sub = PopupOf(menu_, popup_id);
  if (sub) platform::ui::qt::FillQtMenu(sub, menu);
}

QMenu* BrowserMenuBar::Open(UINT popup_id) {
  // A pending rebuild is done at once so that the asked-for popup exists; the queued rebuild still
  // runs later.
  if (rebuild_due_) {
    rebuild_due_ = false;
    Rebuild();
  }
  for (QAction* action : bar_.actions()) {
    if (action->menu() && action->menu()->objectName() == QStringLiteral("Menu%1").arg(popup_id, 0, 16)) {
      Fill(*action->menu(), popup_id);
      return action->menu();
    }
  }
  return nullptr;
}

}  // namespace emberbox::explorer
