/*
 * Keeps a tray icon in step with the bin's desktop item. The shell window made in the constructor
 * calls Refresh when the bin's icon changes, and the menu is rebuilt from the bin's own context
 * menu each time it is about to show. Choose handles Open, Properties and Quit itself and passes
 * other ids to the handlers kept from the last build.
 */
#include "explorer/bin_tray.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "explorer/context_menu.h"
#include "explorer/item_sources.h"
#include "explorer/shell_window.h"
#include "explorer/single_window.h"
#include "platform/shell/context_menus.h"
#include "platform/ui/qt/icons.h"
#include "platform/ui/qt/qt_menu.h"

namespace emberbox::explorer {

BinTray::BinTray() {
  icon_.setContextMenu(&menu_);
  menu_.setObjectName(QStringLiteral("TrayMenu"));
  connect(&menu_, &QMenu::aboutToShow, this, [this] { BuildMenu(); });
  connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) Choose(kOpenCommand);
  });
  // Refresh and BuildMenu also run once here, so the icon and the menu are right before the first
  // change notice or the first opening.
  handle_ = CreateShellWindow(*this, kTrayClass, "Emberbox", [this] { Refresh(); });
  Refresh();
  BuildMenu();
}

// The window goes first, before the members its refresh uses; the handlers are reset before the
// ShellThread, the reverse of the order BuildMenu makes them in.
BinTray::~BinTray() {
  if (handle_) DestroyWindow(handle_);
  handlers_.reset();
  thread_.reset();
}

void BinTray::Refresh() {
  const std::optional<ShellItem> bin = FindBinItem();
  shown_ = bin ? bin->icon : "";
  icon_.setIcon(platform::ui::qt::IconFor(shown_.empty() ? "user-trash" : shown_));
  icon_.setToolTip(QString::fromStdString(bin ? bin->name : "Emberbox (not on the desktop)"));
}

void BinTray::BuildMenu() {
  // The handlers chosen from stay alive until the next menu: a chosen action is run after the menu
  // has hidden.
  menu_.clear();
  handlers_.reset();
  // The ShellThread is made on the first build and kept for the tray's life.
  if (!thread_) thread_ = std::make_unique<ShellThread>();
  std::string error;
  const std::optional<ShellItem> bin = FindBinItem();
  if (bin) handlers_ = BuildContextMenu({*bin}, &error);
  if (handlers_) {
    platform::ui::qt::FillQtMenu(handlers_->menu(), menu_);
  } else {
    menu_.addAction(QStringLiteral("The bin is not on the desktop"))->setEnabled(false);
  }
  // findChildren searches recursively, so actions inside the shell's submenus are connected too;
  // only actions that carry a command id are connected.
  for (QAction* action : menu_.findChildren<QAction*>()) {
    if (const UINT id = platform::ui::qt::CommandOf(*action)) {
      connect(action, &QAction::triggered, this, [this, id] { Choose(id); });
    }
  }
  menu_.addSeparator();
  QAction* quit = menu_.addAction(QStringLiteral("&Quit"));
  quit->setObjectName(QStringLiteral("Quit"));
  connect(quit, &QAction::triggered, this, [this] { Choose(kQuitCommand); });
}

void BinTray::Choose(UINT id) {
  if (id == kQuitCommand) {
    QCoreApplication::quit();
    return;
  }
  const std::optional<ShellItem> bin = FindBinItem();
  if (id == kOpenCommand) {
    std::string error;
    if (std::optional<BrowserWindow::Location> location = BinLocation(&error)) OpenAlone(*location);
    return;
  }
  if (id == kPropertiesCommand) {
    if (bin) ShowProperties(*bin);
    return;
  }
  // InvokeMenuCommand takes ownership of the handlers, so a second choice before the next rebuild
  // finds none and runs nothing.
  if (handlers_) InvokeMenuCommand(std::move(handlers_), id);
  Refresh();
}

bool WaitForNotificationArea(int limit_ms) {
  QElapsedTimer waited;
  waited.start();
  while (!QSystemTrayIcon::isSystemTrayAvailable()) {
    if (waited.elapsed() >= limit_ms) return false;
    // Events are pumped between polls so a panel that is still starting can appear. Each pass also
    // sleeps 100 ms, so a limit of 3000 allows at most about 30 passes.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    QThread::msleep(100);
  }
  return true;
}

}  // namespace emberbox::explorer
