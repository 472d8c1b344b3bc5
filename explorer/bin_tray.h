// The bin in the panel's notification area (emberbox-explorer --tray): an icon whose picture is the
// bin's empty or full one, following the bin as the desktop's icon does (a window of the machine,
// class "EmberboxTrayWnd", that the bin icon's refresh reaches from any process); and a menu built
// each time it opens from the bin icon's own context menu: Open (the bin's window alone), the entries
// of the bin class's registered handlers ("Emberize all" while the bin lists something, with its
// question and progress window), Properties (the bin's property sheet: its options), then Quit. A
// click on the icon opens the bin's window.
#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <memory>
#include <string>

#include "platform/windows/windows.h"

namespace emberbox::platform {
class ShellContextMenu;
}

namespace emberbox::explorer {

class ShellThread;

inline constexpr char kTrayClass[] = "EmberboxTrayWnd";
// The tray's own command below the shell's, ending the program.
inline constexpr UINT kQuitCommand = 0x7FFF + 3;

class BinTray : public QObject {
 public:
  BinTray();
  ~BinTray() override;

  QSystemTrayIcon& icon() { return icon_; }
  // The menu as it was last built (BuildMenu).
  QMenu& menu() { return menu_; }
  HWND handle() const { return handle_; }
  // The icon location shown: the bin's desktop item's current icon ("module,-101" empty, ",-102" full).
  const std::string& shown() const { return shown_; }

  // Shows the bin's current picture and name.
  void Refresh();
  // Builds the menu afresh from the bin icon's context menu (done each time it is about to show).
  void BuildMenu();
  // Runs a command of the menu: Open, Properties, Quit or a handler's entry.
  void Choose(UINT id);

 private:
  QSystemTrayIcon icon_;
  QMenu menu_;
  std::unique_ptr<ShellThread> thread_;
  std::unique_ptr<platform::ShellContextMenu> handlers_;
  std::string shown_;
  HWND handle_ = nullptr;
};

// True when the desktop has a notification area, waiting up to `limit` for one that is still starting
// (a session's panel, when the tray is started with it).
bool WaitForNotificationArea(int limit_ms);

}  // namespace emberbox::explorer
