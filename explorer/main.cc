// emberbox-explorer: the desktop shell. Shows the desktop with the bin's icon, browser windows of the
// drives and of the bin, and every dialog of the system as a real window.
#include <QApplication>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "explorer/bin_actions.h"
#include "explorer/desktop_window.h"
#include "explorer/screenshots.h"
#include "explorer/toolbar_setting.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/window_serving.h"
#include "platform/windows/windows.h"

namespace {

constexpr char kHelp[] =
    "Usage: emberbox-explorer [--toolbar=classic|views] [--screenshots DIR]\n"
    "\n"
    "The Emberbox desktop shell. Shows the desktop (\"Program Manager\") with the bin's icon, empty or\n"
    "full as the bin is; drop files from any file manager onto the icon to send them to the bin, double-\n"
    "click it to see what it holds. My Computer opens a browser window of the drives. A right click shows\n"
    "the context menu the registered handlers build: \"Emberize all\" on the bin's icon while it holds\n"
    "something, \"Send to Emberbox\" and the Send To submenu on files and folders. The send question,\n"
    "the replace dialog, the progress window and the bin's messages show as windows. Sends from the\n"
    "command line (emberbox send) ask on their own terminal; the icon here follows them within a second.\n"
    "Files dropped into a browser window's folder, or onto a folder in it, are moved there (with Ctrl\n"
    "held, copied).\n"
    "\n"
    "The bin opens in a browser window with its own view: its items of every drive in four styles\n"
    "(large icons, small icons, list, details), its commands in the File, Edit, View and Help menus, on\n"
    "the toolbar and in the pop-up menu of a right click, and the selection's count and size in the\n"
    "status bar. Delete shreds the selection, Restore puts it back where it came from, and dragging\n"
    "items out into a folder (here or in any file manager) restores them there under their old names.\n"
    "A double click shows an item's properties, or the bin's options when nothing is selected.\n"
    "\n"
    "On its first start on a machine where the bin is not registered with the shell, the explorer\n"
    "registers it, as an installer would, and says so.\n"
    "\n"
    "Options:\n"
    "  --screenshots DIR  write PNG pictures of the desktop, a browser window, the bin's view in each\n"
    "                     style with its menus, each dialog, the properties windows and the context\n"
    "                     menus of the bin's icon and of a file into DIR, then exit\n"
    "  --toolbar=KIND     the browser windows' toolbar for this run: classic (one button for each view\n"
    "                     style) or views (one Views button with a drop-down arrow). Without it the\n"
    "                     setting chosen under View > Toolbar of a browser window counts (stored as the\n"
    "                     value Toolbar of HKEY_CURRENT_USER\\Software\\Emberbox\\Explorer); views by default\n"
    "  -h, --help         show this text\n"
    "\n"
    "The machine is $EMBERBOX_HOME (default ~/.emberbox), as for emberbox.\n";

}  // namespace

int main(int argc, char** argv) {
  std::string screenshots;
  std::optional<emberbox::explorer::ToolbarKind> toolbar;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
      std::cout << kHelp;
      return 0;
    }
    if (!std::strcmp(argv[i], "--screenshots") && i + 1 < argc) {
      screenshots = argv[++i];
    } else if (!std::strncmp(argv[i], "--toolbar=", 10)) {
      toolbar = emberbox::explorer::ParseToolbarKind(argv[i] + 10);
      if (!toolbar) {
        std::cerr << "emberbox-explorer: --toolbar takes classic or views, not " << (argv[i] + 10) << "\n";
        return 2;
      }
    } else if (argv[i][0] == '-' && std::strncmp(argv[i], "-platform", 9) != 0 && std::strncmp(argv[i], "-display", 8) != 0) {
      std::cerr << "emberbox-explorer: unknown option " << argv[i] << "\nTry emberbox-explorer --help.\n";
      return 2;
    }
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Emberbox Explorer"));
  QApplication::setDesktopFileName(QStringLiteral("emberbox-explorer"));
  using namespace emberbox;
  platform::ui::qt::ServeWindowsFromQt();
  platform::ui::SetBackend(std::make_unique<platform::ui::qt::QtBackend>());
  explorer::SetToolbarKindForRun(toolbar);

  int status = 0;
  if (!screenshots.empty()) {
    std::string error;
    if (!explorer::WriteScreenshots(screenshots, &error)) {
      std::cerr << "emberbox-explorer: " << error << "\n";
      status = 1;
    }
  } else if (FindWindowA("Progman", "Program Manager")) {
    std::cerr << "emberbox-explorer: an explorer already shows the desktop of this machine.\n";
    status = 1;
  } else {
    auto desktop = std::make_unique<explorer::DesktopWindow>();
    desktop->show();
    const std::string said = explorer::RegisterModuleOnFirstStart();
    if (!said.empty()) {
      MessageBoxA(nullptr, said.c_str(), "Emberbox", MB_OK | MB_ICONINFORMATION);
      desktop->Refresh();
    }
    status = app.exec();
  }
  platform::ui::SetBackend(nullptr);
  return status;
}
