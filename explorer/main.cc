// emberbox-explorer: the desktop shell. Shows the desktop with the bin's icon, browser windows of the
// drives and of the bin, and every dialog of the system as a real window.
#include <QApplication>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/bin_launcher.h"
#include "explorer/bin_actions.h"
#include "explorer/bin_tray.h"
#include "explorer/desktop_window.h"
#include "explorer/screenshots.h"
#include "explorer/shell_hooks.h"
#include "explorer/single_window.h"
#include "explorer/toolbar_setting.h"
#include "platform/base/process_heap.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/window_serving.h"
#include "platform/windows/windows.h"

namespace {

// Starts the explorer in the one mode its command line picks: the desktop, a lone browser window
// on the bin or a folder, the bin in the notification area, or a screenshot run. ParseArguments
// fills a Request and may end the program with a status before Qt starts. main then creates the
// QApplication, connects window serving, the desktop launcher and the Qt UI backend, and
// dispatches on the mode. Every mode but screenshots runs the Qt event loop, and the backend is
// unset before the application object goes away.
constexpr char kHelp[] =
    "Usage: emberbox-explorer [--toolbar=classic|views] [--screenshots DIR]\n"
    "       emberbox-explorer --bin [FILE...]\n"
    "       emberbox-explorer --folder PATH\n"
    "       emberbox-explorer --tray\n"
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
    "  --bin              open the bin's own window alone, without the desktop: its view with its\n"
    "                     menus, toolbar and status bar, as a double click on the bin's icon opens it;\n"
    "                     closing it ends the program. While one is open on this machine, a second\n"
    "                     --bin brings it to the front instead. With files (a launcher's drop), sends\n"
    "                     them to the bin instead, after the send question in a window\n"
    "  --folder PATH      the same for a browser window on the folder PATH\n"
    "  --tray             put the bin in the panel's notification area: its icon empty or full as the\n"
    "                     bin is, a click opens the bin's window, its menu has Open, the bin icon's\n"
    "                     own entries (\"Emberize all\" while the bin holds something), Properties (the\n"
    "                     bin's options) and Quit. Exit status 1 when the desktop has no notification\n"
    "                     area (after waiting a few seconds for one that is starting)\n"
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

// What the command line asked for.
struct Request {
  // Desktop is the default, kept when no mode option is given.
  enum class Mode { kDesktop, kScreenshots, kBin, kFolder, kTray } mode = Mode::kDesktop;
  std::string screenshots;
  std::string folder;
  std::vector<std::string> files;  // dropped on the bin (--bin FILE...)
  // Left empty, the toolbar setting stored for the browser windows applies.
  std::optional<emberbox::explorer::ToolbarKind> toolbar;
};

// Reads the options into `request`; an exit status when the program is done (help, a mistake).
std::optional<int> ParseArguments(int argc, char** argv, Request* request) {
  using Mode = Request::Mode;
  // Repeating a mode option is allowed, but a second, different one ends with status 2.
  const auto choose = [&](Mode mode, const char* option) -> std::optional<int> {
    if (request->mode != Mode::kDesktop && request->mode != mode) {
      std::cerr << "emberbox-explorer: " << option << " goes with none of --bin, --folder, --tray and --screenshots\n";
      return 2;
    }
    request->mode = mode;
    return std::nullopt;
  };
  // After "--" every argument is taken as a file, even when it starts with '-'.
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    std::optional<int> done;
    // A lone "-" also counts as a file; files are accepted only once --bin has come earlier on the
    // line, so "--bin a.txt" works and "a.txt --bin" fails.
    if (options_end || argument[0] != '-' || !argument[1]) {
      if (request->mode != Mode::kBin) {
        std::cerr << "emberbox-explorer: " << argument << ": files are taken with --bin only\n";
        return 2;
      }
      request->files.push_back(argument);
    } else if (!std::strcmp(argument, "--")) {
      options_end = true;
    } else if (!std::strcmp(argument, "-h") || !std::strcmp(argument, "--help")) {
      // Help goes to standard output and exits with status 0; mistakes go to standard error with
      // status 2.
      std::cout << kHelp;
      return 0;
    } else if (!std::strcmp(argument, "--bin")) {
      done = choose(Mode::kBin, argument);
    } else if (!std::strcmp(argument, "--tray")) {
      done = choose(Mode::kTray, argument);
    } else if (!std::strcmp(argument, "--folder") || !std::strcmp(argument, "--screenshots")) {
      // The third character tells the two options apart: 'f' for --folder, 's' for --screenshots.
      const bool folder = argument[2] == 'f';
      if (i + 1 >= argc) {
        std::cerr << "emberbox-explorer: " << argument << " needs " << (folder ? "a folder" : "a folder to write to")
                  << "\n";
        return 2;
      }
      // The value is stored even when choose refused the mode; the check below returns before it
      // is used.
      done = choose(folder ? Mode::kFolder : Mode::kScreenshots, argument);
      (folder ? request->folder : request->screenshots) = argv[++i];
    } else if (!std::strncmp(argument, "--toolbar=", 10)) {
      // Anything other than the two kinds makes ParseToolbarKind give nothing, which is reported.
      request->toolbar = emberbox::explorer::ParseToolbarKind(argument + 10);
      if (!request->toolbar) {
        std::cerr << "emberbox-explorer: --toolbar takes classic or views, not " << (argument + 10) << "\n";
        return 2;
      }
    } else if (std::strncmp(argument, "-platform", 9) != 0 && std::strncmp(argument, "-display", 8) != 0) {
      std::cerr << "emberbox-explorer: unknown option " << argument << "\nTry emberbox-explorer --help.\n";
      return 2;
    } else if (i + 1 < argc) {
      // The next argument is skipped as the option's value; a Qt option given last has nothing to
      // skip.
      ++i;  // Qt's own option and its value
    }
    if (done) return done;
  }
  // No status means the program goes on to run the request.
  return std::nullopt;
}

// Registers the bin on the machine's first start, telling the person once.
void RegisterOnFirstStart() {
  // The text to show comes back empty when nothing was registered, and then no box is shown.
  const std::string said = emberbox::explorer::RegisterModuleOnFirstStart();
  if (!said.empty()) MessageBoxA(nullptr, said.c_str(), "Emberbox", MB_OK | MB_ICONINFORMATION);
}

int ShowDesktop(QApplication& app) {
  using namespace emberbox;
  // A window of class Progman titled "Program Manager" means some other explorer has the desktop,
  // so this one exits with status 1.
  if (FindWindowA("Progman", "Program Manager")) {
    std::cerr << "emberbox-explorer: an explorer already shows the desktop of this machine.\n";
    return 1;
  }
  // The desktop is shown before the first-start message, so it is already on screen while the box
  // waits.
  auto desktop = std::make_unique<explorer::DesktopWindow>();
  desktop->show();
  const std::string said = explorer::RegisterModuleOnFirstStart();
  if (!said.empty()) {
    MessageBoxA(nullptr, said.c_str(), "Emberbox", MB_OK | MB_ICONINFORMATION);
    // After registering, the desktop is listed again so the newly registered bin shows.
    desktop->Refresh();
  }
  return app.exec();
}

// A browser window alone (--bin, --folder): ends when it is closed, or at once when the machine's
// window on that place was brought to the front.
int ShowAlone(QApplication& app, const Request& request) {
  using namespace emberbox;
  std::string error;
  std::optional<explorer::BrowserWindow::Location> location;
  // Only --bin registers the bin first; --folder goes straight to its location.
  if (request.mode == Request::Mode::kBin) {
    RegisterOnFirstStart();
    // With files, the send happens without a window or the event loop, and the status says whether
    // it worked.
    if (!request.files.empty()) return explorer::DropFilesOnBin(request.files) ? 0 : 1;
    location = explorer::BinLocation(&error);
  } else {
    location = explorer::FolderLocation(request.folder, &error);
  }
  // A bin or folder that cannot be opened gives its error and status 1.
  if (!location) {
    std::cerr << "emberbox-explorer: " << error << "\n";
    return 1;
  }
  // When a window on that place already existed and was raised, this process has nothing left to
  // show.
  if (explorer::OpenAlone(*location).kind == explorer::Opened::Kind::kRaised) return 0;
  return app.exec();
}

// The bin in the notification area, until Quit; one for the machine.
int ShowTray(QApplication& app) {
  using namespace emberbox;
  // A tray icon already running is not an error: status 0.
  if (FindWindowA(explorer::kTrayClass, nullptr)) {
    std::cerr << "emberbox-explorer: the bin is in the notification area already.\n";
    return 0;
  }
  // Waits up to 5000 milliseconds for a notification area that is still starting.
  if (!explorer::WaitForNotificationArea(5000)) {
    std::cerr << "emberbox-explorer: the desktop has no notification area (system tray) to put the bin in.\n";
    return 1;
  }
  RegisterOnFirstStart();
  // The windows opened from the menu come and go; the icon stays until Quit.
  QApplication::setQuitOnLastWindowClosed(false);
  // The tray lives on this frame until the event loop ends with Quit.
  explorer::BinTray tray;
  tray.icon().show();
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before parsing and before anything else in the process.
  emberbox::platform::PrepareProcessHeap();  // the bin's view reads every item of the bin
  Request request;
  // Parsing comes before QApplication is built, so help and mistakes end the program without one.
  if (std::optional<int> done = ParseArguments(argc, argv, &request)) return *done;

  // Qt gets the whole command line, including the -platform and -display options the parser let
  // through.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Emberbox Explorer"));
  QApplication::setDesktopFileName(QStringLiteral("emberbox-explorer"));
  using namespace emberbox;
  platform::ui::qt::ServeWindowsFromQt();
  // What changes the bin here (a drop, a shred, the view) brings the user's desktop launcher along.
  desktop::FollowBinIconOnDesktop();
  // The message boxes and dialogs shown from here on go through the Qt backend.
  platform::ui::SetBackend(std::make_unique<platform::ui::qt::QtBackend>());
  // Applies the --toolbar choice for this run only; nullopt leaves the stored setting in force.
  explorer::SetToolbarKindForRun(request.toolbar);

  int status = 0;
  switch (request.mode) {
    // Screenshots are written without running the event loop, and a failure gives status 1.
    case Request::Mode::kScreenshots: {
      std::string error;
      if (!explorer::WriteScreenshots(request.screenshots, &error)) {
        std::cerr << "emberbox-explorer: " << error << "\n";
        status = 1;
      }
      break;
    }
    case Request::Mode::kDesktop: status = ShowDesktop(app); break;
    case Request::Mode::kTray: status = ShowTray(app); break;
    // The bin and a folder both open a lone browser window.
    case Request::Mode::kBin:
    case Request::Mode::kFolder: status = ShowAlone(app, request); break;
  }
  // The backend is released while `app` still exists, before it goes out of scope at the return.
  platform::ui::SetBackend(nullptr);
  return status;
}
