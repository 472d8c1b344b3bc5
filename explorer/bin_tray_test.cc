// The bin in the notification area: its picture follows sends from other processes, and its menu is
// the bin icon's own, "Emberize all" offered while the bin holds something and asking its question.
#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "explorer/bin_actions.h"
#include "explorer/bin_tray.h"
#include "explorer/browser_window.h"
#include "explorer/single_window.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/qt_test_environment.h"
#include "testing/temp_machine.h"
#include "view/bin_rows.h"

namespace emberbox::explorer {
namespace {

using platform::ui::qt::SpinUntil;

// Each test gets a fresh temporary machine, the Qt backend and a registered library. Registration
// must return a message because the machine starts unregistered.
class BinTrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The module loader caches its first result for the process, so this path must be set before
    // any test registers.
    setenv("EMBERBOX_MODULE", EMBERBOX_MODULE_PATH, 1);
    auto backend = std::make_unique<platform::ui::qt::QtBackend>();
    backend_ = backend.get();
    platform::ui::SetBackend(std::move(backend));
    ASSERT_FALSE(RegisterModuleOnFirstStart().empty());
  }
  void TearDown() override {
    platform::ui::SetBackend(nullptr);
    unsetenv("EMBERBOX_MODULE");
  }

  // The menu's entries as they read, "-" for a separator, after it was built for showing.
  static QStringList Entries(BinTray& tray) {
    // Emitting aboutToShow runs BuildMenu as a real opening would, so the entries reflect the bin
    // as it is now.
    emit tray.menu().aboutToShow();
    QStringList entries;
    // Ampersands are stripped so mnemonics don't affect the comparison; only top-level actions are
    // listed.
    for (QAction* action : tray.menu().actions()) entries << (action->isSeparator() ? "-" : action->text().remove('&'));
    return entries;
  }
  static QAction* Entry(BinTray& tray, const QString& text) {
    emit tray.menu().aboutToShow();
    for (QAction* action : tray.menu().actions()) {
      if (action->text().remove('&') == text) return action;
    }
    return nullptr;
  }
  void SendFromAnotherProcess(const std::string& file) {
    testing::WriteHostFile(file, "content");
    QProcess send;
    // The send runs in another process, so the icon can change only through the tray's shell
    // window being reached from outside.
    send.start(EMBERBOX_CLI_PATH, {"send", "--yes", QString::fromStdString(file)});
    ASSERT_TRUE(SpinUntil([&] { return send.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
    ASSERT_EQ(send.exitCode(), 0) << send.readAllStandardError().toStdString();
  }

  testing::TempMachine machine_;
  platform::ui::qt::QtBackend* backend_ = nullptr;
};

TEST_F(BinTrayTest, TheIconAndTheMenuFollowTheBin) {
  BinTray tray;
  // A fresh bin shows its empty picture (",-101") and offers no handler entries.
  EXPECT_TRUE(tray.shown().ends_with(",-101")) << tray.shown();
  EXPECT_EQ(Entries(tray), (QStringList{"Open", "-", "Properties", "-", "Quit"}));

  SendFromAnotherProcess(machine_.Host('C', "draft.txt"));
  // The full picture must arrive within one second of the other process's send.
  EXPECT_TRUE(SpinUntil([&] { return tray.shown().ends_with(",-102"); }, std::chrono::seconds(1))) << tray.shown();
  EXPECT_EQ(Entries(tray), (QStringList{"Open", "-", "Emberize all", "-", "Properties", "-", "Quit"}));

  // "Emberize all" asks first: No keeps the bin as it is.
  std::vector<std::string> asked;
  const auto answer = [&](const char* button) {
    // The progress window is let through. Every other dialog is recorded by title and answered
    // with the named button, or rejected when no button has that text.
    backend_->on_dialog_shown = [&asked, button](QDialog& dialog) {
      if (dialog.objectName() == "TFMProgress") return;
      asked.push_back(dialog.windowTitle().toStdString());
      for (QPushButton* push : dialog.findChildren<QPushButton*>()) {
        if (push->text().remove('&') == button) return push->click();
      }
      dialog.reject();
    };
  };
  answer("No");
  Entry(tray, "Emberize all")->trigger();
  ASSERT_EQ(asked.size(), 1u);
  // Answering No leaves the one binned row and the full picture.
  EXPECT_EQ(view::CountBinRows(), 1u);
  EXPECT_TRUE(tray.shown().ends_with(",-102"));
  answer("Yes");
  Entry(tray, "Emberize all")->trigger();
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], asked[1]);
  EXPECT_EQ(view::CountBinRows(), 0u);
  // After Yes the bin is empty, the icon returns to the empty picture and "Emberize all" leaves
  // the menu.
  EXPECT_TRUE(SpinUntil([&] { return tray.shown().ends_with(",-101"); })) << tray.shown();
  EXPECT_EQ(Entries(tray), (QStringList{"Open", "-", "Properties", "-", "Quit"}));
}

TEST_F(BinTrayTest, OpenShowsTheBinsWindowAndPropertiesItsOptions) {
  BinTray tray;
  std::string error;
  const std::optional<BrowserWindow::Location> bin = BinLocation(&error);
  ASSERT_TRUE(bin) << error;
  ASSERT_EQ(FindBrowserWindow(*bin), nullptr);
  // Open must create the bin's browser window, which the assertion above showed did not exist yet.
  Entry(tray, "Open")->trigger();
  HWND window = FindBrowserWindow(*bin);
  ASSERT_NE(window, nullptr);
  // Open again: the same window, brought to the front.
  Entry(tray, "Open")->trigger();
  EXPECT_EQ(FindBrowserWindow(*bin), window);

  std::string title;
  backend_->on_dialog_shown = [&](QDialog& dialog) {
    title = dialog.windowTitle().toStdString();
    dialog.reject();
  };
  Entry(tray, "Properties")->trigger();
  // The properties dialog's title is the bin's name followed by " Properties".
  EXPECT_EQ(title, bin->name + " Properties");
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(SpinUntil([&] { return FindBrowserWindow(*bin) == nullptr; }));
}

}  // namespace
}  // namespace emberbox::explorer
