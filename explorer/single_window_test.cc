// The bin's window on its own (emberbox-explorer --bin): the view with its menus, toolbar and status
// bar in a browser window of its own; one window a place on the machine, a second start bringing the
// first to the front; closing it ends the program; files given to it are dropped on the bin.
#include <QAbstractItemView>
#include <QApplication>
#include <QMenuBar>
#include <QDialog>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "explorer/bin_actions.h"
#include "explorer/browser_window.h"
#include "explorer/shell_hooks.h"
#include "explorer/single_window.h"
#include "explorer/view_site.h"
#include "platform/ui/qt/list_view_widget.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/qt_test_environment.h"
#include "store/bin_folders.h"
#include "intake/send_to_bin.h"
#include "testing/temp_machine.h"
#include "view/bin_rows.h"

namespace emberbox::explorer {
namespace {

using platform::ui::qt::SpinUntil;

// The browser windows of the machine titled `title`.
int CountWindows(const std::string& title) {
  struct Count {
    std::string title;
    int found = 0;
  } count{title};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& count = *reinterpret_cast<Count*>(data);
        char name[256] = {}, text[256] = {};
        GetClassNameA(window, name, sizeof name);
        GetWindowTextA(window, text, sizeof text);
        if (std::string(name) == "CabinetWClass" && text == count.title) ++count.found;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count.found;
}

class SingleWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("EMBERBOX_MODULE", EMBERBOX_MODULE_PATH, 1);
    platform::ui::SetBackend(std::make_unique<platform::ui::qt::QtBackend>());
    ASSERT_FALSE(RegisterModuleOnFirstStart().empty());
    testing::WriteHostFile(machine_.Host('C', "report.txt"), "report");
    store::PrepareBinFolders();
    ASSERT_TRUE(intake::SendToBin(true, {"C:\\report.txt"}, nullptr, true));
  }
  void TearDown() override {
    platform::ui::SetBackend(nullptr);
    unsetenv("EMBERBOX_MODULE");
  }

  static BrowserWindow::Location Bin() {
    std::string error;
    std::optional<BrowserWindow::Location> bin = BinLocation(&error);
    EXPECT_TRUE(bin) << error;
    return bin.value_or(BrowserWindow::Bin("?", ""));
  }
  // Starts emberbox-explorer with `arguments` in this machine and waits for it to end.
  static int RunExplorer(const QStringList& arguments, QString* said = nullptr) {
    QProcess explorer;
    explorer.start(EMBERBOX_EXPLORER_PATH, arguments);
    // This process's windows are served from this loop while the other one talks to them.
    EXPECT_TRUE(SpinUntil([&] { return explorer.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
    if (said) *said = explorer.readAllStandardError();
    return explorer.exitStatus() == QProcess::NormalExit ? explorer.exitCode() : -1;
  }

  testing::TempMachine machine_;
};

TEST_F(SingleWindowTest, TheBinsWindowHostsItsViewWithMenusToolbarAndStatusBar) {
  Opened opened = OpenAlone(Bin());
  ASSERT_EQ(opened.kind, Opened::Kind::kNew);
  std::unique_ptr<BrowserWindow> window(opened.window);
  EXPECT_TRUE(window->isVisible());
  ASSERT_TRUE(window->HostsView());
  EXPECT_EQ(window->windowTitle().toStdString(), "Emberbox");
  auto* list = window->view_host().findChild<platform::ui::qt::ListViewWidget*>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->current().model()->rowCount(), 1);
  EXPECT_NE(window->site().menus().Open(FCIDM_MENU_FILE), nullptr);
  EXPECT_EQ(window->site().status().Texts()[0].rfind("Objects: ", 0), 0u);
  EXPECT_EQ(FindBrowserWindow(Bin()), window->handle());
}

// A second --bin finds the open window, in this process or another, and brings it to the front.
TEST_F(SingleWindowTest, ASecondStartBringsTheOpenWindowToTheFront) {
  Opened first = OpenAlone(Bin());
  ASSERT_EQ(first.kind, Opened::Kind::kNew);
  std::unique_ptr<BrowserWindow> window(first.window);
  window->showMinimized();
  ASSERT_TRUE(window->isMinimized());

  QString said;
  EXPECT_EQ(RunExplorer({"--bin"}, &said), 0) << said.toStdString();
  EXPECT_TRUE(SpinUntil([&] { return !window->isMinimized() && window->isVisible(); }));
  EXPECT_EQ(FindBrowserWindow(Bin()), window->handle());

  // In this process too: no second window.
  window->showMinimized();
  EXPECT_EQ(OpenAlone(Bin()).kind, Opened::Kind::kRaised);
  EXPECT_TRUE(SpinUntil([&] { return !window->isMinimized(); }));
  EXPECT_EQ(CountWindows("Emberbox"), 1);

  // Another place gets a window of its own; a folder is found by its own title.
  std::string error;
  const std::optional<BrowserWindow::Location> folder = FolderLocation(machine_.DriveFolder('C'), &error);
  ASSERT_TRUE(folder) << error;
  EXPECT_EQ(FindBrowserWindow(*folder), nullptr);
  Opened other = OpenAlone(*folder);
  ASSERT_EQ(other.kind, Opened::Kind::kNew);
  std::unique_ptr<BrowserWindow> folder_window(other.window);
  EXPECT_EQ(FindBrowserWindow(*folder), folder_window->handle());
  EXPECT_EQ(FindBrowserWindow(Bin()), window->handle());
}

// The program alone: its window is found from here; a second start leaves one window; closing the
// window ends the program.
TEST_F(SingleWindowTest, TheProgramEndsWhenItsWindowCloses) {
  QProcess alone;
  alone.start(EMBERBOX_EXPLORER_PATH, {"--bin"});
  HWND found = nullptr;
  ASSERT_TRUE(SpinUntil([&] { return (found = FindBrowserWindow(Bin())) != nullptr; }, std::chrono::seconds(30)))
      << alone.readAllStandardError().toStdString();
  QString said;
  EXPECT_EQ(RunExplorer({"--bin"}, &said), 0) << said.toStdString();
  EXPECT_EQ(FindBrowserWindow(Bin()), found);
  EXPECT_EQ(alone.state(), QProcess::Running);
  SendMessageA(found, WM_CLOSE, 0, 0);
  ASSERT_TRUE(SpinUntil([&] { return alone.state() == QProcess::NotRunning; }, std::chrono::seconds(10)));
  EXPECT_EQ(alone.exitCode(), 0);
  EXPECT_EQ(FindBrowserWindow(Bin()), nullptr);
}

// What a desktop launcher passes when files are dropped on it: they go through the bin's drop target,
// its send question in a window; what cannot be sent is told.
TEST_F(SingleWindowTest, FilesGivenToTheBinAreDroppedOnItAfterTheQuestion) {
  const std::string file = machine_.Host('C', "dropped.txt");
  testing::WriteHostFile(file, "dropped");
  std::vector<std::string> titles;
  auto* backend = static_cast<platform::ui::qt::QtBackend*>(&platform::ui::CurrentBackend());
  backend->on_dialog_shown = [&](QDialog& dialog) {
    titles.push_back(dialog.windowTitle().toStdString());
    for (QPushButton* push : dialog.findChildren<QPushButton*>()) {
      if (push->text().remove('&') == "Yes" || push->text().remove('&') == "OK") return push->click();
    }
    dialog.reject();
  };
  EXPECT_TRUE(DropFilesOnBin({file, machine_.Host('C', "gone.txt")}));
  EXPECT_EQ(titles, (std::vector<std::string>{"Send to Emberbox?", "Emberbox"}));
  EXPECT_FALSE(testing::HostExists(file));
  EXPECT_EQ(view::CountBinRows(), 2u);
}

TEST_F(SingleWindowTest, MistakesAreToldWithoutAWindow) {
  struct Case {
    QStringList arguments;
    int status;
    const char* said;
  };
  const std::string file = machine_.Host('C', "plain.txt");
  testing::WriteHostFile(file, "plain");
  const Case cases[] = {
      {{"--folder", QString::fromStdString(file)}, 1, "not a folder"},
      {{"--folder", QString::fromStdString(machine_.root() + "/nowhere")}, 1, "No such file"},
      {{"--folder"}, 2, "needs a folder"},
      {{"--bin", "--folder", "/"}, 2, "goes with none of"},
      {{QString::fromStdString(file)}, 2, "with --bin only"},
  };
  for (const Case& c : cases) {
    QString said;
    EXPECT_EQ(RunExplorer(c.arguments, &said), c.status) << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
  }
}

}  // namespace
}  // namespace emberbox::explorer
