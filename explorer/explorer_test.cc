// The explorer and the Qt backend, driven as a person would: the system's dialogs as Qt windows, the
// desktop's bin icon following sends from another process, and files dropped onto the bin icon.
#include <QAbstractItemView>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QListView>
#include <QToolButton>
#include <QTreeView>
#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <numeric>

#include "explorer/bin_actions.h"
#include "explorer/browser_window.h"
#include "explorer/toolbar_setting.h"
#include "explorer/view_site.h"
#include "explorer/context_menu.h"
#include "explorer/desktop_window.h"
#include "explorer/item_sources.h"
#include "intake/confirm_send.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/message_box.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/qt/qt_test_environment.h"
#include "platform/ui/qt/list_view_widget.h"
#include "platform/com/drag_drop.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/qt_drag.h"
#include "platform/ui/qt/qt_menu.h"
#include "platform/ui/qt/window_serving.h"
#include "restore/confirm_replace.h"
#include "restore/drag_interface.h"
#include "restore/drag_tidy.h"
#include "platform/com/com_object.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"
#include "store/class_ids.h"
#include "store/bin_folders.h"
#include "shred/progress_form.h"
#include "shred/shred_run.h"
#include "store/bin_folders.h"
#include "intake/send_to_bin.h"
#include "testing/loop_mount.h"
#include "testing/temp_machine.h"
#include "view/bin_rows.h"

namespace emberbox::explorer {
namespace {

using platform::ui::qt::QtBackend;
using platform::ui::qt::SpinUntil;

class ExplorerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("EMBERBOX_MODULE", EMBERBOX_MODULE_PATH, 1);
    auto backend = std::make_unique<QtBackend>();
    backend_ = backend.get();
    platform::ui::SetBackend(std::move(backend));
  }
  void TearDown() override {
    platform::ui::qt::OnQtMenuShown() = {};
    platform::ui::SetBackend(nullptr);
    unsetenv("EMBERBOX_MODULE");
  }

  // Answers the next dialogs by clicking the button called (object name) or labelled `button`, after
  // recording what they showed.
  void AnswerWith(std::string button) {
    backend_->on_dialog_shown = [this, button](QDialog& dialog) {
      shown_.title = dialog.windowTitle().toStdString();
      shown_.texts.clear();
      for (QLabel* label : dialog.findChildren<QLabel*>()) shown_.texts.push_back(label->text().toStdString());
      shown_.default_button.clear();
      for (QPushButton* push : dialog.findChildren<QPushButton*>()) {
        if (push->isDefault()) shown_.default_button = push->text().toStdString();
      }
      for (QPushButton* push : dialog.findChildren<QPushButton*>()) {
        if (push->objectName().toStdString() == button || push->text().remove('&').toStdString() == button) {
          push->click();
          return;
        }
      }
      ADD_FAILURE() << "no button " << button << " in " << shown_.title;
      dialog.reject();
    };
  }
  bool Showed(const std::string& text) const {
    return std::find(shown_.texts.begin(), shown_.texts.end(), text) != shown_.texts.end();
  }

  testing::TempMachine machine_;
  QtBackend* backend_ = nullptr;
  struct {
    std::string title;
    std::vector<std::string> texts;
    std::string default_button;
  } shown_;
};

TEST_F(ExplorerTest, TheSendQuestionShowsItsTextsAndIsAnsweredByItsButtons) {
  struct Case {
    const char* button;
    bool answer;
  };
  for (const Case& c : {Case{"BOK", true}, Case{"BCancel", false}}) {
    AnswerWith(c.button);
    EXPECT_EQ(intake::ConfirmSend({"C:\\Docs\\report.doc"}, {}), c.answer) << c.button;
    EXPECT_EQ(shown_.title, "Send to Emberbox?");
    EXPECT_TRUE(Showed("Are you sure you want to send 'report.doc' to the Emberbox?"));
    EXPECT_EQ(shown_.default_button, "&Yes");
  }
}

TEST_F(ExplorerTest, TheReplaceDialogNamesTheFileInItsHostFormAndShowsBothSizes) {
  testing::WriteHostFile(machine_.Host('C', "a.txt"), "12345");
  testing::WriteHostFile(machine_.Host('C', "b.txt"), "123");
  AnswerWith("BNo");
  EXPECT_FALSE(restore::ConfirmReplace("C:\\a.txt", "C:\\b.txt"));
  EXPECT_EQ(shown_.title, "Confirm File Replace");
  EXPECT_TRUE(Showed("This folder already contains a file called C:\\a.txt"));
  EXPECT_TRUE(Showed("5 bytes"));
  EXPECT_TRUE(Showed("3 bytes"));
  AnswerWith("Yes");
  EXPECT_TRUE(restore::ConfirmReplace("C:\\a.txt", "C:\\b.txt"));
}

TEST_F(ExplorerTest, MessageBoxesHaveTheirButtonsAndDefaultAndAnswerAsClicked) {
  struct Case {
    UINT type;
    const char* click;
    int answer;
    const char* default_button;
  };
  for (const Case& c : {Case{MB_YESNO | MB_ICONQUESTION, "No", IDNO, "&Yes"},
                        Case{MB_YESNO | MB_DEFBUTTON2, "Yes", IDYES, "&No"},
                        Case{MB_OKCANCEL | MB_ICONWARNING, "Cancel", IDCANCEL, "OK"},
                        Case{MB_OK | MB_ICONERROR, "OK", IDOK, "OK"}}) {
    AnswerWith(c.click);
    EXPECT_EQ(MessageBoxA(nullptr, "First line\rC:\\a\xEF\x80\xBA" "b", "Caption", c.type), c.answer) << c.click;
    EXPECT_EQ(shown_.title, "Caption");
    // Win32's line breaks become the toolkit's, and the path shows its host name.
    EXPECT_TRUE(Showed("First line\nC:\\a:b")) << c.click;
    EXPECT_EQ(QString::fromStdString(shown_.default_button).remove('&'),
              QString::fromLatin1(c.default_button).remove('&'));
  }
}

TEST_F(ExplorerTest, AQuestionsDetailShowsApartFromItUnderAWarningSign) {
  struct Case {
    std::string detail;
    QString informative;
    QMessageBox::Icon icon;
  };
  for (const Case& c : {Case{"Drive C: is thin-provisioned.\rIts old blocks may survive.",
                             "Drive C: is thin-provisioned.\nIts old blocks may survive.", QMessageBox::Warning},
                        Case{"", "", QMessageBox::Question}}) {
    QString informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    backend_->on_dialog_shown = [&](QDialog& dialog) {
      auto& box = dynamic_cast<QMessageBox&>(dialog);
      informative = box.informativeText();
      icon = box.icon();
      box.button(QMessageBox::No)->click();
    };
    EXPECT_EQ(platform::ui::MessageBoxWithDetail(nullptr, "Shred these items?", c.detail, "Confirm Shred",
                                                 MB_YESNO | MB_ICONQUESTION),
              IDNO);
    EXPECT_EQ(informative, c.informative);
    EXPECT_EQ(icon, c.icon);
  }
}

TEST_F(ExplorerTest, TheProgressWindowFollowsAShredAndStaysResponsive) {
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    testing::WriteHostFile(machine_.Host('C', "f" + std::to_string(i) + ".txt"), std::string(1000, 'x'));
    paths.push_back("C:\\f" + std::to_string(i) + ".txt");
  }
  // Between files the run lets the loop handle what is pending: a timer set before the run fires.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(0);
  std::vector<int> totals;
  backend_->on_dialog_shown = [&](QDialog& dialog) {
    if (dialog.objectName() == "TFMProgress") {
      auto* total = dialog.findChild<QProgressBar*>("PBTotal");
      ASSERT_NE(total, nullptr);
      QObject::connect(total, &QProgressBar::valueChanged, [&totals](int v) { totals.push_back(v); });
      return;
    }
    for (QPushButton* push : dialog.findChildren<QPushButton*>()) {
      if (push->text().remove('&') == "Yes") return push->click();
    }
  };
  shred::TShredOptions options{1, 1, 0, 1};
  shred::ShredItems(paths, false, &options);
  EXPECT_EQ(totals, (std::vector<int>{1, 2, 3}));
  EXPECT_GT(ticks, 0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(testing::HostExists(machine_.Host('C', "f" + std::to_string(i) + ".txt")));
}

// A page of the test's own: a trackbar whose position Apply stores.
constexpr int kPassesId = 101;
constexpr platform::ui::ControlLayout kPageControls[] = {
    {platform::ui::ControlKind::kLabel, "LPasses", {8, 8, 0, 0}, "Passes:"},
    {platform::ui::ControlKind::kSlider, "TBPasses", {8, 24, 200, 30}, "", {.id = kPassesId}},
};
constexpr platform::ui::FormLayout kPageLayout{"TestPage", "Shredding", 220, 70, kPageControls};
int stored_passes = 0;

INT_PTR PageProcedure(HWND page, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SendDlgItemMessageA(page, kPassesId, TBM_SETRANGE, TRUE, MAKELPARAM(1, 10));
    SendDlgItemMessageA(page, kPassesId, TBM_SETPOS, TRUE, stored_passes);
  } else if (message == WM_HSCROLL) {
    SendMessageA(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
  } else if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lparam)->code == PSN_APPLY) {
    stored_passes = static_cast<int>(SendDlgItemMessageA(page, kPassesId, TBM_GETPOS, 0, 0));
  }
  return TRUE;
}

TEST_F(ExplorerTest, APropertySheetShowsItsPageAsATabAndAppliesWhatIsSlid) {
  const std::string module = platform::ui::ModulePathOf(reinterpret_cast<const void*>(&PropertySheetA));
  HMODULE handle = GetModuleHandleA(module.c_str());
  platform::ui::RegisterDialogTemplate(platform::ModulePath(handle), 9001, &kPageLayout);
  struct Case {
    const char* close;
    INT_PTR result;
    int stored;
  };
  // Slid to 7 and applied; slid on to 9 and then: OK stores it, Cancel keeps the applied 7.
  for (const Case& c : {Case{"OK", 1, 9}, Case{"Cancel", 1, 7}}) {
    stored_passes = 3;
    PROPSHEETPAGEA page{sizeof(PROPSHEETPAGEA), PSP_DEFAULT, handle, MAKEINTRESOURCEA(9001), nullptr, nullptr,
                        PageProcedure, 0, nullptr, nullptr};
    HPROPSHEETPAGE made = CreatePropertySheetPageA(&page);
    ASSERT_NE(made, nullptr);
    PROPSHEETHEADERA header{sizeof(PROPSHEETHEADERA), PSH_PROPTITLE, nullptr, nullptr, nullptr, "Emberbox", 1, 0, &made};
    backend_->on_dialog_shown = [&](QDialog& sheet) {
      EXPECT_EQ(sheet.windowTitle().toStdString(), "Emberbox Properties");
      auto* tabs = sheet.findChild<QTabWidget*>("Pages");
      ASSERT_NE(tabs, nullptr);
      EXPECT_EQ(tabs->tabText(0).toStdString(), "Shredding");
      auto* slider = sheet.findChild<QSlider*>("TBPasses");
      auto* apply = sheet.findChild<QPushButton*>("BApply");
      ASSERT_TRUE(slider && apply);
      EXPECT_EQ(slider->value(), 3);
      EXPECT_FALSE(apply->isEnabled());
      slider->setValue(7);
      EXPECT_TRUE(apply->isEnabled());
      apply->click();
      EXPECT_EQ(stored_passes, 7);
      EXPECT_FALSE(apply->isEnabled());
      slider->setValue(9);
      for (QPushButton* push : sheet.findChildren<QPushButton*>()) {
        if (push->text() == c.close) push->click();
      }
    };
    EXPECT_EQ(PropertySheetA(&header), c.result) << c.close;
    EXPECT_EQ(stored_passes, c.stored) << c.close;
  }
  platform::ui::RegisterDialogTemplate(platform::ModulePath(handle), 9001, nullptr);
}

// The bin's desktop item and its current icon.
std::string BinIcon(const DesktopWindow& desktop) {
  for (const ShellItem& item : desktop.items()) {
    if (IsBin(item)) return item.icon;
  }
  return "";
}

TEST_F(ExplorerTest, TheFirstStartRegistersTheBinAndTheDesktopShowsIt) {
  EXPECT_FALSE(IsModuleRegistered());
  EXPECT_NE(RegisterModuleOnFirstStart().find("registered"), std::string::npos);
  EXPECT_TRUE(IsModuleRegistered());
  EXPECT_EQ(RegisterModuleOnFirstStart(), "");  // said once
  DesktopWindow desktop;
  EXPECT_TRUE(BinIcon(desktop).ends_with(",-101")) << BinIcon(desktop);
  EXPECT_EQ(FindWindowA("Progman", "Program Manager"), desktop.handle());
}

TEST_F(ExplorerTest, MyComputerFollowsMountsAndAWindowOnADriveThatGoesGivesWay) {
  // The machine's own drives: the mount table is the real one.
  unsetenv("EMBERBOX_DRIVES");
  const char* saved_home = std::getenv("HOME");
  const std::string home = saved_home ? saved_home : "";
  setenv("HOME", machine_.DriveFolder('C').c_str(), 1);
  BrowserWindow computer(BrowserWindow::MyComputer("My Computer"));
  auto disk = std::make_unique<testing::LoopMount>("ext4", "-q", "");
  if (!disk->mounted()) {
    setenv("HOME", home.c_str(), 1);
    GTEST_SKIP() << disk->skip_reason();
  }
  const std::string folder = disk->folder();
  std::string path;
  auto listed = [&] {
    for (const ShellItem& item : computer.items()) {
      if (item.host_path == folder) path = item.path;
    }
    return !path.empty();
  };
  EXPECT_TRUE(SpinUntil(listed)) << "the mounted disk is not in My Computer";
  BrowserWindow window(BrowserWindow::Folder(path));
  disk.reset();  // unmounted
  EXPECT_TRUE(SpinUntil([&] { path.clear(); return !listed(); })) << "the unmounted disk stays in My Computer";
  EXPECT_TRUE(SpinUntil([&] { return window.location().kind == BrowserWindow::Location::Kind::kMyComputer; }));
  setenv("HOME", home.c_str(), 1);
}

TEST_F(ExplorerTest, AStartRepairsARegistrationWhoseLibraryIsGone) {
  ASSERT_FALSE(RegisterModuleOnFirstStart().empty());
  const std::string server = std::string("CLSID\\") + kEmberboxFolderClsid + "\\InprocServer32";
  const std::string in_use = platform::ReadStringValue(HKEY_CLASSES_ROOT, server);
  // The build tree it named was removed.
  ASSERT_TRUE(platform::CreateRegKey(HKEY_CLASSES_ROOT, server, "", "/gone/build/module/Emberbox.so"));
  const std::string said = RegisterModuleOnFirstStart();
  EXPECT_NE(said.find("/gone/build/module/Emberbox.so, no longer exists"), std::string::npos) << said;
  EXPECT_EQ(platform::ReadStringValue(HKEY_CLASSES_ROOT, server), in_use);
  EXPECT_EQ(RegisterModuleOnFirstStart(), "");
}

TEST_F(ExplorerTest, TheBinIconFillsWhenAnotherProcessSendsAFile) {
  ASSERT_EQ(RegisterModuleOnFirstStart().empty(), false);
  DesktopWindow desktop;
  ASSERT_TRUE(BinIcon(desktop).ends_with(",-101"));
  const std::string file = machine_.Host('C', "draft.txt");
  testing::WriteHostFile(file, "draft");
  QProcess send;
  send.start(EMBERBOX_CLI_PATH, {"send", "--yes", QString::fromStdString(file)});
  // The sender's refresh is answered from this loop while it waits.
  ASSERT_TRUE(SpinUntil([&] { return send.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
  EXPECT_EQ(send.exitCode(), 0) << send.readAllStandardError().toStdString();
  EXPECT_TRUE(SpinUntil([&] { return BinIcon(desktop).ends_with(",-102"); }, std::chrono::seconds(1)))
      << BinIcon(desktop);
}

TEST_F(ExplorerTest, FilesDroppedOnTheBinIconAreSentToTheBinAfterTheQuestion) {
  ASSERT_FALSE(RegisterModuleOnFirstStart().empty());
  DesktopWindow desktop;
  desktop.show();
  const std::string a = machine_.Host('C', "a.txt"), b = machine_.Host('C', "b b.txt");
  testing::WriteHostFile(a, "a");
  testing::WriteHostFile(b, "b");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)), QUrl::fromLocalFile(QString::fromStdString(b))});
  const std::string bin_name = [&] {
    for (const ShellItem& item : desktop.items()) {
      if (IsBin(item)) return item.name;
    }
    return std::string();
  }();
  // The icons are laid out once the loop gets to it.
  ASSERT_TRUE(SpinUntil([&] { return desktop.IconRect(bin_name).isValid(); }));
  const QPoint on_bin = desktop.IconRect(bin_name).center();
  const QPoint beside = desktop.IconRect("My Computer").center();
  QWidget* target = desktop.view().viewport();

  // Over My Computer the drop is refused; over the bin it is taken. A drag enters the window first: the
  // toolkit hands moves and the drop to the widget it entered.
  QDragEnterEvent enter(beside, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDragMoveEvent refused(beside, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &refused);
  EXPECT_FALSE(refused.isAccepted());
  QDragMoveEvent over(on_bin, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &over);
  EXPECT_TRUE(over.isAccepted());

  // The bin's drop target asks first: No leaves both files where they are. Each drag enters anew.
  const auto drag_and_drop = [&](const char* answer) {
    AnswerWith(answer);
    QDragEnterEvent entered(on_bin, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &entered);
    QDragMoveEvent moved(on_bin, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &moved);
    auto dropped = std::make_unique<QDropEvent>(QPointF(on_bin), Qt::CopyAction | Qt::MoveAction, &data,
                                                Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, dropped.get());
    return dropped;
  };
  drag_and_drop("No");
  EXPECT_EQ(shown_.title, "Send multiple items to Emberbox?");
  EXPECT_TRUE(testing::HostExists(a));
  EXPECT_TRUE(testing::HostExists(b));
  EXPECT_EQ(view::CountBinRows(), 0u);

  shown_.title.clear();
  const auto drop = drag_and_drop("Yes");
  EXPECT_EQ(shown_.title, "Send multiple items to Emberbox?");
  EXPECT_TRUE(drop->isAccepted());
  // Taken as a copy: the source has nothing to delete after the bin's move.
  EXPECT_EQ(drop->dropAction(), Qt::CopyAction);
  EXPECT_FALSE(testing::HostExists(a));
  EXPECT_FALSE(testing::HostExists(b));
  EXPECT_EQ(view::CountBinRows(), 2u);
  EXPECT_TRUE(SpinUntil([&] { return BinIcon(desktop).ends_with(",-102"); }, std::chrono::seconds(1)));
}


// Drops `data` on the list of `browser` at `where` (its viewport's coordinates), as a drag that enters
// there and lets go; the drop event, to see what it was taken as.
std::unique_ptr<QDropEvent> DropOnBrowser(BrowserWindow& browser, const QMimeData& data, QPoint where,
                                          Qt::DropActions actions, Qt::KeyboardModifiers keys = Qt::NoModifier) {
  QWidget* target = browser.view().viewport();
  QDragEnterEvent entered(where, actions, &data, Qt::LeftButton, keys);
  QApplication::sendEvent(target, &entered);
  QDragMoveEvent moved(where, actions, &data, Qt::LeftButton, keys);
  QApplication::sendEvent(target, &moved);
  auto dropped = std::make_unique<QDropEvent>(QPointF(where), actions, &data, Qt::LeftButton, keys);
  QApplication::sendEvent(target, dropped.get());
  return dropped;
}

// Files dragged from a file manager into a browser window's folder are moved there, or copied with Ctrl
// held; onto a folder item they go into that folder. A file in the way is replaced only after Yes.
TEST_F(ExplorerTest, FilesDroppedIntoABrowserWindowsFolderAreMovedOrCopiedThere) {
  const std::string a = machine_.Host('C', "From/a.txt"), b = machine_.Host('C', "From/b.txt");
  testing::MakeHostFolders(machine_.Host('C', "From"));
  testing::MakeHostFolders(machine_.Host('C', "Target/Inner"));
  testing::WriteHostFile(a, "a");
  testing::WriteHostFile(b, "b");
  auto* browser = new BrowserWindow(BrowserWindow::Folder("C:\\Target"));
  browser->show();
  const QPoint background(5, browser->view().viewport()->height() - 5);
  const auto urls = [](std::initializer_list<std::string> files) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> list;
    for (const std::string& file : files) list.append(QUrl::fromLocalFile(QString::fromStdString(file)));
    data->setUrls(list);
    return data;
  };

  auto drop = DropOnBrowser(*browser, *urls({a}), background, Qt::CopyAction | Qt::MoveAction);
  EXPECT_TRUE(drop->isAccepted());
  EXPECT_EQ(drop->dropAction(), Qt::MoveAction);
  EXPECT_FALSE(testing::HostExists(a));
  EXPECT_EQ(testing::ReadHostFile(machine_.Host('C', "Target/a.txt")), "a");

  drop = DropOnBrowser(*browser, *urls({b}), background, Qt::CopyAction | Qt::MoveAction, Qt::ControlModifier);
  EXPECT_EQ(drop->dropAction(), Qt::CopyAction);
  EXPECT_EQ(testing::ReadHostFile(b), "b");
  EXPECT_EQ(testing::ReadHostFile(machine_.Host('C', "Target/b.txt")), "b");

  // Onto the folder item "Inner", once the list shows it.
  ASSERT_TRUE(SpinUntil([&] { return browser->view().topLevelItemCount() == 3; }));
  const QRect inner = browser->view().visualItemRect(browser->view().topLevelItem(0));
  ASSERT_EQ(browser->view().topLevelItem(0)->text(0), "Inner");
  DropOnBrowser(*browser, *urls({b}), inner.center(), Qt::CopyAction | Qt::MoveAction);
  EXPECT_EQ(testing::ReadHostFile(machine_.Host('C', "Target/Inner/b.txt")), "b");

  // A file of the same name is in the way: No keeps both, Yes replaces it.
  testing::WriteHostFile(b, "newer b");
  AnswerWith("No");
  DropOnBrowser(*browser, *urls({b}), background, Qt::CopyAction | Qt::MoveAction);
  EXPECT_EQ(shown_.title, "Confirm File Replace");
  EXPECT_EQ(testing::ReadHostFile(machine_.Host('C', "Target/b.txt")), "b");
  EXPECT_EQ(testing::ReadHostFile(b), "newer b");
  AnswerWith("Yes");
  DropOnBrowser(*browser, *urls({b}), background, Qt::CopyAction | Qt::MoveAction);
  EXPECT_EQ(testing::ReadHostFile(machine_.Host('C', "Target/b.txt")), "newer b");
  EXPECT_FALSE(testing::HostExists(b));
  delete browser;  // now: a window closed is only deleted by a later turn of the event loop
}

// The bin's view as far as a drag needs it.
class ViewOwner : public restore::TDragOwner {
 public:
  std::vector<store::TShredItem> SelectedShredItems() override { return selected; }
  void StartTidyTimer() override { ++timer_starts; }
  std::vector<store::TShredItem> selected;
  int timer_starts = 0;
};

// Items dragged out of the bin's view into a browser window's folder arrive there under the names they
// had before they were sent; the tidy step then drops their index pairs.
TEST_F(ExplorerTest, ItemsDraggedOutOfTheBinIntoAFolderArriveUnderTheirOldNames) {
  store::PrepareBinFolders();
  testing::MakeHostFolders(machine_.Host('C', "Target"));
  testing::WriteHostFile(machine_.Host('C', "EMBERIZE/C1.doc"), "report");
  testing::WriteHostFile(machine_.Host('C', "EMBERIZE/info.shr"), "C:\\Docs\\report.doc\r\nC:\\EMBERIZE\\C1.doc\r\n");
  ViewOwner owner;
  store::TShredItem item{};
  store::SetShredField(item.OriginalPath, "C:\\Docs\\report.doc");
  store::SetShredField(item.StoredPath, "C:\\EMBERIZE\\C1.doc");
  owner.selected = {item};
  auto* browser = new BrowserWindow(BrowserWindow::Folder("C:\\Target"));
  browser->show();
  // The toolkit's drag, played: the drag's data as the toolkit carries it, dropped on the folder window.
  const platform::DragBackend before = platform::SetDragBackend([&](IDataObject* data, IDropSource* source, DWORD ok,
                                                                    DWORD* effect) {
    std::unique_ptr<QMimeData> carried(platform::ui::qt::MimeDataFor(data));
    EXPECT_EQ(ok, DROPEFFECT_MOVE);
    EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);
    auto drop = DropOnBrowser(*browser, *carried, QPoint(5, 5), Qt::MoveAction);
    if (!drop->isAccepted()) return DRAGDROP_S_CANCEL;
    EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
    *effect = DROPEFFECT_MOVE;
    return DRAGDROP_S_DROP;
  });
  restore::TDragInterface drag(owner);
  EXPECT_EQ(drag.StartDragOut(), DRAGDROP_S_DROP);
  platform::SetDragBackend(before);
  EXPECT_EQ(testing::ReadHostFile(machine_.Host('C', "Target/report.doc")), "report");
  EXPECT_EQ(owner.timer_starts, 1);
  restore::TidyAfterDragOut();
  EXPECT_EQ(testing::ReadHostFile(machine_.Host('C', "EMBERIZE/info.shr")), "");
  EXPECT_FALSE(testing::HostExists(machine_.Host('C', "EMBERIZE/DragOut")));
  delete browser;  // now: a window closed is only deleted by a later turn of the event loop
}

// A drag the toolkit cannot carry (no screen to drag on, or Esc) ends as cancelled and changes nothing.
TEST_F(ExplorerTest, ACancelledDragOutOfTheBinLeavesTheItemsInTheBin) {
  store::PrepareBinFolders();
  testing::WriteHostFile(machine_.Host('C', "EMBERIZE/C1.doc"), "report");
  const std::string index = "C:\\Docs\\report.doc\r\nC:\\EMBERIZE\\C1.doc\r\n";
  testing::WriteHostFile(machine_.Host('C', "EMBERIZE/info.shr"), index);
  ViewOwner owner;
  store::TShredItem item{};
  store::SetShredField(item.OriginalPath, "C:\\Docs\\report.doc");
  store::SetShredField(item.StoredPath, "C:\\EMBERIZE\\C1.doc");
  owner.selected = {item};
  restore::TDragInterface drag(owner);
  QTimer::singleShot(100, [] { QDrag::cancel(); });
  EXPECT_EQ(drag.StartDragOut(), DRAGDROP_S_CANCEL);
  EXPECT_EQ(owner.timer_starts, 0);
  EXPECT_EQ(testing::ReadHostFile(machine_.Host('C', "EMBERIZE/C1.doc")), "report");
  EXPECT_EQ(testing::ReadHostFile(machine_.Host('C', "EMBERIZE/info.shr")), index);
  EXPECT_FALSE(testing::HostExists(machine_.Host('C', "EMBERIZE/DragOut")));
}

// A menu of the test's own, drawn: texts with their mnemonics and shortcut texts, separators, a submenu
// with radio items, a checked and a grayed item; choosing from the submenu returns its command.
TEST_F(ExplorerTest, AMenuIsDrawnWithItsItemsAndReturnsTheCommandChosen) {
  HMENU view = CreatePopupMenu();
  AppendMenuA(view, MF_STRING, 21, "&Large icons");
  AppendMenuA(view, MF_STRING, 22, "&Details");
  CheckMenuRadioItem(view, 21, 22, 22, MF_BYCOMMAND);
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING | MF_DEFAULT, 10, "&Open\tEnter");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
  AppendMenuA(menu, MF_STRING | MF_CHECKED, 11, "Status &bar");
  AppendMenuA(menu, MF_STRING | MF_GRAYED, 12, "&Paste\tCtrl+V");

  QMenu drawn;
  platform::ui::qt::FillQtMenu(menu, drawn);
  const QList<QAction*> actions = drawn.actions();
  ASSERT_EQ(actions.size(), 5);
  EXPECT_EQ(actions[0]->text(), "&Open\tEnter");
  EXPECT_TRUE(actions[0]->font().bold());
  EXPECT_EQ(platform::ui::qt::CommandOf(*actions[0]), 10u);
  EXPECT_TRUE(actions[1]->isSeparator());
  ASSERT_NE(actions[2]->menu(), nullptr);
  EXPECT_EQ(actions[2]->text(), "&View");
  const QList<QAction*> radios = actions[2]->menu()->actions();
  ASSERT_EQ(radios.size(), 2);
  // CheckMenuRadioItem gives the checked item its radio mark and clears the others.
  EXPECT_FALSE(radios[0]->isChecked());
  EXPECT_TRUE(radios[1]->isChecked() && radios[1]->actionGroup() && radios[1]->actionGroup()->isExclusive());
  EXPECT_TRUE(actions[3]->isCheckable() && actions[3]->isChecked());
  EXPECT_TRUE(actions[4]->isEnabled() == false);
  EXPECT_EQ(actions[4]->text(), "&Paste\tCtrl+V");

  platform::ui::qt::OnQtMenuShown() = [](QMenu& shown) { shown.actions()[2]->menu()->actions()[0]->trigger(); };
  EXPECT_EQ(platform::ui::qt::TrackQtMenu(menu, QPoint(10, 10)), 21u);
  platform::ui::qt::OnQtMenuShown() = [](QMenu& shown) { shown.close(); };
  EXPECT_EQ(platform::ui::qt::TrackQtMenu(menu, QPoint(10, 10)), 0u);
  DestroyMenu(menu);
}

// A menu's entries, one a line as "text" or "Submenu/text", separators as "-", without '&' marks.
void Walk(HMENU menu, const std::string& prefix, std::vector<std::string>* texts) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    if (GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR) {
      texts->push_back(prefix + "-");
      continue;
    }
    char text[256] = "";
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    const std::string shown = QString::fromLatin1(text).remove('&').toStdString();
    texts->push_back(prefix + shown);
    if (HMENU sub = GetSubMenu(menu, i)) Walk(sub, prefix + shown + "/", texts);
  }
}
std::vector<std::string> Entries(const Selection& selection) {
  ShellThread thread;
  std::string error;
  auto menu = BuildContextMenu(selection, &error);
  std::vector<std::string> texts;
  if (menu) Walk(menu->menu(), "", &texts);
  return texts;
}
bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

int RunCli(const QStringList& arguments) {
  QProcess cli;
  cli.start(EMBERBOX_CLI_PATH, arguments);
  cli.waitForFinished(30000);
  return cli.exitCode();
}

ShellItem FileItem(const std::string& windows_path, const std::string& host_path) {
  return ShellItem{ShellItem::Kind::kFile, "report.doc", "", windows_path, host_path, {}};
}

ShellItem TheBin() {
  for (const ShellItem& item : ListDesktop()) {
    if (IsBin(item)) return item;
  }
  ADD_FAILURE() << "no bin on the desktop";
  return {};
}

TEST_F(ExplorerTest, ContextMenusComeFromTheRegisteredHandlers) {
  ASSERT_FALSE(RegisterModuleOnFirstStart().empty());
  const std::string file = machine_.Host('C', "report.doc");
  testing::WriteHostFile(file, "report");
  // The user's Send To folder on drive C:, where the option makes the bin's shortcut.
  std::filesystem::create_directories(machine_.Host('C', "SendTo"));
  ASSERT_EQ(RunCli({"reg", "set", "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                    "SendTo", "--data", "C:\\SendTo"}), 0);
  ASSERT_EQ(RunCli({"options", "--send-to", "off"}), 0);
  ASSERT_EQ(RunCli({"options", "--send-to", "on"}), 0);
  const Selection selection{FileItem("C:\\report.doc", file)};
  std::vector<std::string> entries = Entries(selection);
  EXPECT_TRUE(Has(entries, "Send to Emberbox")) << (std::accumulate(
      entries.begin(), entries.end(), std::string(), [](std::string a, const std::string& b) { return a + "|" + b; }));
  EXPECT_TRUE(Has(entries, "Send To/Emberbox")) << (std::accumulate(
      entries.begin(), entries.end(), std::string(), [](std::string a, const std::string& b) { return a + "|" + b; }));
  ASSERT_EQ(RunCli({"options", "--context-menu", "off"}), 0);
  entries = Entries(selection);
  EXPECT_FALSE(Has(entries, "Send to Emberbox"));
  EXPECT_TRUE(Has(entries, "Send To/Emberbox"));

  // The bin's icon: the shell's Open and Properties around "Emberize all", offered while it lists something.
  EXPECT_EQ(Entries({TheBin()}), (std::vector<std::string>{"Open", "-", "Properties"}));
  ASSERT_EQ(RunCli({"send", "--yes", QString::fromStdString(file)}), 0);
  EXPECT_EQ(Entries({TheBin()}), (std::vector<std::string>{"Open", "-", "Emberize all", "-", "Properties"}));
}

TEST_F(ExplorerTest, SendToEmberboxChosenFromTheMenuAsksAndSends) {
  ASSERT_FALSE(RegisterModuleOnFirstStart().empty());
  const std::string file = machine_.Host('C', "report.doc");
  testing::WriteHostFile(file, "report");
  QWidget owner;
  platform::ui::qt::OnQtMenuShown() = [](QMenu& shown) {
    for (QAction* action : shown.actions()) {
      if (action->text().remove('&') == "Send to Emberbox") return action->trigger();
    }
    ADD_FAILURE() << "no Send to Emberbox";
    shown.close();
  };
  AnswerWith("Yes");
  EXPECT_TRUE(ShowContextMenu(owner, {FileItem("C:\\report.doc", file)}, QPoint(5, 5)));
  EXPECT_EQ(shown_.title, "Send to Emberbox?");
  EXPECT_FALSE(testing::HostExists(file));
  EXPECT_EQ(view::CountBinRows(), 1u);
}

// Properties of the bin icon: the sheet of its class's property-sheet handlers, the bin's own options
// page among them; what is slid there and taken with OK is stored.
TEST_F(ExplorerTest, PropertiesOfTheBinIconShowItsOptionsPage) {
  ASSERT_FALSE(RegisterModuleOnFirstStart().empty());
  DesktopWindow desktop;
  platform::ui::qt::OnQtMenuShown() = [](QMenu& shown) { shown.actions().back()->trigger(); };
  const ShellItem bin = TheBin();
  bool shown = false;
  backend_->on_dialog_shown = [&](QDialog& sheet) {
    shown = true;
    EXPECT_EQ(sheet.windowTitle().toStdString(), bin.name + " Properties");
    auto* tabs = sheet.findChild<QTabWidget*>("Pages");
    auto* slider = sheet.findChild<QSlider*>("Trackbar1002");
    auto* status = sheet.findChild<QLabel*>("Label1003");
    auto* apply = sheet.findChild<QPushButton*>("BApply");
    auto* ok = sheet.findChild<QPushButton*>("BOK");
    ASSERT_TRUE(tabs && slider && status && apply && ok);
    EXPECT_EQ(tabs->tabText(0).toStdString(), "General");
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 10);
    EXPECT_EQ(slider->value(), 3);
    EXPECT_EQ(status->text().toStdString(), "The files will be overwritten for 3 time(s)");
    EXPECT_FALSE(apply->isEnabled());
    // Page Up and Page Down move the trackbar by one pass over its ten.
    QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_EQ(slider->value(), 4);
    QTest::keyClick(slider, Qt::Key_PageDown);
    EXPECT_EQ(slider->value(), 3);
    slider->setValue(8);
    EXPECT_EQ(status->text().toStdString(), "The files will be overwritten for 8 time(s)");
    EXPECT_TRUE(apply->isEnabled());
    ok->click();
  };
  EXPECT_TRUE(ShowContextMenu(desktop, {bin}, QPoint(5, 5)));
  EXPECT_TRUE(shown);
  EXPECT_EQ(settings::ReadEditorOptions().shred_count, 8);
}


// The bin in a browser window, shown by its folder's own view: files of two drives and a folder.
class BinViewTest : public ExplorerTest {
 protected:
  void SetUp() override {
    ExplorerTest::SetUp();
    ASSERT_FALSE(RegisterModuleOnFirstStart().empty());
    machine_.AddDrive('D');
    testing::WriteHostFile(machine_.Host('C', "report.txt"), std::string(3000, 'r'));
    testing::WriteHostFile(machine_.Host('D', "notes.txt"), std::string(1000, 'n'));
    std::filesystem::create_directories(machine_.Host('C', "photos"));
    testing::WriteHostFile(machine_.Host('C', "photos/a.jpg"), "jpg");
    store::PrepareBinFolders();
    ASSERT_TRUE(intake::SendToBin(true, {"C:\\report.txt", "D:\\notes.txt", "C:\\photos"}, nullptr, true));
  }

  // The rows the view shows, by caption, in their order.
  std::vector<std::string> Rows(BrowserWindow& window) {
    std::vector<std::string> rows;
    auto* list = window.view_host().findChild<platform::ui::qt::ListViewWidget*>();
    if (!list) return rows;
    QAbstractItemModel& model = *list->current().model();
    for (int row = 0; row < model.rowCount(); ++row) rows.push_back(model.index(row, 0).data().toString().toStdString());
    return rows;
  }
  platform::ui::qt::ListViewWidget& List(BrowserWindow& window) {
    return *window.view_host().findChild<platform::ui::qt::ListViewWidget*>();
  }
  static QAction* Item(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }
  // Answers the shred question with Yes; the progress window is let be.
  void AnswerYes() {
    backend_->on_dialog_shown = [this](QDialog& dialog) {
      if (dialog.objectName() == "TFMProgress") return;
      shown_.title = dialog.windowTitle().toStdString();
      for (QPushButton* push : dialog.findChildren<QPushButton*>()) {
        if (push->text().remove('&') == "Yes") return push->click();
      }
    };
  }
};

TEST_F(BinViewTest, TheBinShowsItsItemsInItsOwnViewInEveryStyle) {
  BrowserWindow window(BrowserWindow::Bin("Emberbox", "user-trash-full"));
  window.show();
  ASSERT_TRUE(window.HostsView());
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"notes.txt", "photos", "report.txt"}));
  platform::ui::qt::ListViewWidget& list = List(window);
  EXPECT_EQ(&list.current(), static_cast<QAbstractItemView*>(&list.report()));  // details, as the browser asks
  QAbstractItemModel& model = *list.current().model();
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Original location");
  EXPECT_EQ(model.index(0, 4).data().toString(), "1 KBytes");
  EXPECT_EQ(model.index(1, 4).data().toString(), "");  // a folder has no size
  EXPECT_EQ(window.site().status().Texts()[0].rfind("Objects: ", 0), 0u);

  // The View menu's styles, with the current one marked when it opens.
  const std::pair<QString, QListView::ViewMode> styles[] = {
      {"La&rge icons", QListView::IconMode}, {"S&mall icons", QListView::ListMode}, {"&List", QListView::ListMode}};
  for (const auto& [text, mode] : styles) {
    QMenu* view_menu = window.site().menus().Open(FCIDM_MENU_VIEW);
    ASSERT_NE(view_menu, nullptr);
    QAction* item = Item(*view_menu, text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    item->trigger();
    EXPECT_EQ(&list.current(), static_cast<QAbstractItemView*>(&list.icons()));
    EXPECT_EQ(list.icons().viewMode(), mode);
    EXPECT_TRUE(Item(*window.site().menus().Open(FCIDM_MENU_VIEW), text)->isChecked());
  }
  // The Views button goes on to the next style: from list to details.
  ASSERT_EQ(window.site().toolbar().kind(), ToolbarKind::kViews);
  window.site().toolbar().Click(1021);
  EXPECT_EQ(&list.current(), static_cast<QAbstractItemView*>(&list.report()));
  EXPECT_EQ(Rows(window).size(), 3u);
  // Its arrow drops down the styles, the current one marked.
  QStringList offered;
  QString marked;
  platform::ui::qt::OnQtMenuShown() = [&](QMenu& menu) {
    for (QAction* action : menu.actions()) {
      offered << action->text();
      if (action->isChecked()) marked = action->text();
    }
    Item(menu, "S&mall icons")->trigger();
  };
  window.site().toolbar().ClickArrow(1021);
  EXPECT_EQ(offered, (QStringList{"La&rge icons", "S&mall icons", "&List", "&Report"}));
  EXPECT_EQ(marked, "&Report");
  EXPECT_EQ(list.icons().flow(), QListView::LeftToRight);
  EXPECT_EQ(&list.current(), static_cast<QAbstractItemView*>(&list.icons()));
}

TEST_F(BinViewTest, TheClassicToolbarHasAButtonForEachStyleWithTheCurrentOneChecked) {
  SetToolbarKindForRun(ToolbarKind::kClassic);
  BrowserWindow window(BrowserWindow::Bin("Emberbox", "user-trash-full"));
  SetToolbarKindForRun(std::nullopt);
  window.show();
  ASSERT_TRUE(window.HostsView());
  BrowserToolbar& toolbar = window.site().toolbar();
  for (int id : {2, 3, 4, 5}) ASSERT_NE(toolbar.ButtonOf(id), nullptr) << id;
  EXPECT_EQ(toolbar.ButtonOf(1021), nullptr);
  EXPECT_TRUE(toolbar.ButtonOf(5)->isChecked());
  toolbar.Click(3);
  EXPECT_EQ(List(window).icons().viewMode(), QListView::ListMode);
  EXPECT_EQ(List(window).icons().flow(), QListView::LeftToRight);
  EXPECT_TRUE(toolbar.ButtonOf(3)->isChecked());
  EXPECT_FALSE(toolbar.ButtonOf(5)->isChecked());
  EXPECT_EQ(toolbar.TooltipOf(3), "View as Small Icons");
}

TEST_F(BinViewTest, ShreddingFromThePopUpMenuEmptiesTheRowsAndTheIcon) {
  DesktopWindow desktop;
  ASSERT_TRUE(SpinUntil([&] { return BinIcon(desktop).ends_with(",-102"); }));
  BrowserWindow window(BrowserWindow::Bin("Emberbox", "user-trash-full"));
  window.show();
  ASSERT_TRUE(window.HostsView());
  platform::ui::qt::ListViewWidget& list = List(window);
  QAbstractItemView& shown = list.current();
  // A person selects the report and asks for the pop-up menu on it.
  const QModelIndex report = shown.model()->index(2, 0);
  shown.selectionModel()->select(report, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QStringList offered;
  platform::ui::qt::OnQtMenuShown() = [&](QMenu& menu) {
    for (QAction* action : menu.actions()) offered << action->text();
    if (QAction* shred = Item(menu, "Emberize &selected\tDel")) shred->trigger();
  };
  AnswerYes();
  const QPoint at = shown.visualRect(report).center();
  QContextMenuEvent right(QContextMenuEvent::Mouse, at, shown.viewport()->mapToGlobal(at));
  QApplication::sendEvent(shown.viewport(), &right);
  EXPECT_TRUE(offered.contains("P&roperties...")) << offered.join('|').toStdString();
  EXPECT_FALSE(testing::HostExists(machine_.Host('C', "report.txt")));
  EXPECT_TRUE(SpinUntil([&] { return Rows(window) == std::vector<std::string>{"notes.txt", "photos"}; }));
  EXPECT_TRUE(BinIcon(desktop).ends_with(",-102"));

  // "Emberize all" from the File menu: no rows, and the icon empties.
  QMenu* file = window.site().menus().Open(FCIDM_MENU_FILE);
  ASSERT_NE(file, nullptr);
  QAction* all = Item(*file, "Emberize &all");
  ASSERT_NE(all, nullptr);
  ASSERT_TRUE(all->isEnabled());
  all->trigger();
  EXPECT_TRUE(SpinUntil([&] { return Rows(window).empty(); }));
  EXPECT_TRUE(SpinUntil([&] { return BinIcon(desktop).ends_with(",-101"); })) << BinIcon(desktop);
  EXPECT_FALSE(Item(*window.site().menus().Open(FCIDM_MENU_FILE), "Emberize &all")->isEnabled());
}

// The view's Properties: the General page of the item selected, the options page with none.
TEST_F(BinViewTest, PropertiesShowTheSelectedItemOrTheOptions) {
  BrowserWindow window(BrowserWindow::Bin("Emberbox", "user-trash-full"));
  window.show();
  ASSERT_TRUE(window.HostsView());
  QAbstractItemView& shown = List(window).current();
  std::vector<std::string> titles, sizes;
  std::vector<int> paged;  // the options page's passes, then after Page Up, then after an arrow key
  backend_->on_dialog_shown = [&](QDialog& dialog) {
    titles.push_back(dialog.windowTitle().toStdString());
    auto* size = dialog.findChild<QLabel*>("LSize");
    sizes.push_back(size && size->isVisibleTo(&dialog) ? size->text().toStdString() : "");
    if (auto* passes = dialog.findChild<QSlider*>("TBar"); passes && passes->isVisibleTo(&dialog)) {
      paged.push_back(passes->value());
      QTest::keyClick(passes, Qt::Key_PageUp);
      paged.push_back(passes->value());
      QTest::keyClick(passes, Qt::Key_Right);
      paged.push_back(passes->value());
    }
    dialog.reject();
  };
  platform::ui::qt::OnQtMenuShown() = [&](QMenu& menu) {
    if (QAction* properties = Item(menu, "P&roperties...")) properties->trigger();
  };
  const QModelIndex report = shown.model()->index(2, 0);
  shown.selectionModel()->select(report, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QPoint at = shown.visualRect(report).center();
  QContextMenuEvent on_item(QContextMenuEvent::Mouse, at, shown.viewport()->mapToGlobal(at));
  QApplication::sendEvent(shown.viewport(), &on_item);
  shown.selectionModel()->clearSelection();
  at = QPoint(5, shown.viewport()->height() - 5);
  QContextMenuEvent on_nothing(QContextMenuEvent::Mouse, at, shown.viewport()->mapToGlobal(at));
  QApplication::sendEvent(shown.viewport(), &on_nothing);
  EXPECT_EQ(titles, (std::vector<std::string>{"Properties: report.txt", "Properties: Emberbox"}));
  EXPECT_EQ(sizes.front(), "2 KB (3000 bytes)");
  // The options page's slider: Page Up goes on by one pass, the arrow keys do not move it.
  EXPECT_EQ(paged, (std::vector<int>{3, 4, 4}));
}

TEST_F(BinViewTest, ASendFromAnotherProcessShowsInTheOpenViewWithinASecond) {
  BrowserWindow window(BrowserWindow::Bin("Emberbox", "user-trash-full"));
  window.show();
  ASSERT_TRUE(window.HostsView());
  ASSERT_EQ(Rows(window).size(), 3u);
  const std::string file = machine_.Host('D', "late.txt");
  testing::WriteHostFile(file, "late");
  QProcess send;
  send.start(EMBERBOX_CLI_PATH, {"send", "--yes", QString::fromStdString(file)});
  ASSERT_TRUE(SpinUntil([&] { return send.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
  EXPECT_EQ(send.exitCode(), 0) << send.readAllStandardError().toStdString();
  EXPECT_TRUE(SpinUntil([&] { return Rows(window).size() == 4u; }, std::chrono::seconds(1)));
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"late.txt", "notes.txt", "photos", "report.txt"}));
}

// A double click on an item shows its properties; the next press and move drag the selection out, as
// any press and move do. The events come through the toolkit as a person makes them: two clicks at one
// place in quick succession, then a press and a move.
TEST_F(BinViewTest, AfterADoubleClickTheNextPressAndMoveDragTheItemOut) {
  BrowserWindow window(BrowserWindow::Bin("Emberbox", "user-trash-full"));
  window.show();
  ASSERT_TRUE(window.HostsView());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QAbstractItemView& shown = List(window).current();
  const QPoint on_item = shown.viewport()->mapTo(&window, shown.visualRect(shown.model()->index(2, 0)).center());
  int properties = 0;
  backend_->on_dialog_shown = [&](QDialog& dialog) {
    ++properties;
    dialog.reject();
  };
  int drags = 0;
  const platform::DragBackend before = platform::SetDragBackend([&](IDataObject*, IDropSource*, DWORD, DWORD*) {
    ++drags;
    return DRAGDROP_S_CANCEL;
  });
  QWindow* handle = window.windowHandle();
  QTest::mouseDClick(handle, Qt::LeftButton, {}, on_item);
  ASSERT_TRUE(SpinUntil([&] { return properties == 1; }));
  EXPECT_EQ(drags, 0);
  QTest::mousePress(handle, Qt::LeftButton, {}, on_item);
  QTest::mouseMove(handle, on_item + QPoint(10, 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, on_item + QPoint(10, 0));
  EXPECT_EQ(drags, 1);
  platform::SetDragBackend(before);
}

// Items dragged out of the bin into a folder window of the same explorer, where a file of the same name
// is in the way: the move asks whether to replace it, inside the drop. The view's tidy step, due a
// second after the drop, waits while the question is open, which stays answerable, and runs after it.
TEST_F(BinViewTest, TheTidyStepWaitsForTheReplaceQuestionOfTheDrop) {
  testing::MakeHostFolders(machine_.Host('C', "Target"));
  testing::WriteHostFile(machine_.Host('C', "Target/report.txt"), "older");
  auto* target = new BrowserWindow(BrowserWindow::Folder("C:\\Target"));
  target->show();
  BrowserWindow window(BrowserWindow::Bin("Emberbox", "user-trash-full"));
  window.show();
  ASSERT_TRUE(window.HostsView());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QAbstractItemView& shown = List(window).current();
  ASSERT_EQ(Rows(window), (std::vector<std::string>{"notes.txt", "photos", "report.txt"}));
  const std::string index = machine_.Host('C', "EMBERIZE/info.shr");
  std::string asked, index_while_asked;
  backend_->on_dialog_shown = [&](QDialog& dialog) {
    asked = dialog.windowTitle().toStdString();
    // The view's timer comes, and comes again, while the question is open.
    SpinUntil([] { return false; }, std::chrono::milliseconds(1800));
    index_while_asked = testing::ReadHostFile(index);
    for (QPushButton* push : dialog.findChildren<QPushButton*>()) {
      if (push->text().remove('&') == "Yes") return push->click();
    }
    dialog.reject();
  };
  const platform::DragBackend before = platform::SetDragBackend([&](IDataObject* data, IDropSource* source, DWORD,
                                                                    DWORD* effect) {
    std::unique_ptr<QMimeData> carried(platform::ui::qt::MimeDataFor(data));
    EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);  // let go: the view's timer starts
    auto drop = DropOnBrowser(*target, *carried, QPoint(5, 5), Qt::MoveAction);
    *effect = DROPEFFECT_MOVE;
    return drop->isAccepted() ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
  });
  const std::string before_drag = testing::ReadHostFile(index);
  const QPoint on_item = shown.viewport()->mapTo(&window, shown.visualRect(shown.model()->index(2, 0)).center());
  QWindow* handle = window.windowHandle();
  QTest::mousePress(handle, Qt::LeftButton, {}, on_item);
  QTest::mouseMove(handle, on_item + QPoint(10, 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, on_item + QPoint(10, 0));
  platform::SetDragBackend(before);
  EXPECT_EQ(asked, "Confirm File Replace");
  EXPECT_EQ(index_while_asked, before_drag) << "tidied while the question was open";
  EXPECT_EQ(testing::ReadHostFile(machine_.Host('C', "Target/report.txt")), std::string(3000, 'r'));
  // Answered: the tidy step runs, and the view follows.
  EXPECT_TRUE(SpinUntil([&] { return Rows(window) == std::vector<std::string>{"notes.txt", "photos"}; }));
  EXPECT_EQ(testing::ReadHostFile(index).find("report.txt"), std::string::npos);
  EXPECT_FALSE(testing::HostExists(machine_.Host('C', "EMBERIZE/DragOut")));
  delete target;  // now: a window closed is only deleted by a later turn of the event loop
}

// The browser hands the view's window the focus (as when the bin is opened, or a person tabs into it):
// the view is activated and gives its list the focus, whichever style draws it.
TEST_F(BinViewTest, TheViewActivatedGivesItsListTheFocus) {
  BrowserWindow window(BrowserWindow::Bin("Emberbox", "user-trash-full"));
  window.show();
  ASSERT_TRUE(window.HostsView());
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  window.site().toolbar().Click(1021);  // details to icons: the other view draws the list
  auto* address = window.findChild<QLineEdit*>();
  ASSERT_NE(address, nullptr);
  address->setFocus();
  ASSERT_TRUE(address->hasFocus());
  auto* view_window = window.view_host().findChild<QDialog*>("TView");
  ASSERT_NE(view_window, nullptr);
  view_window->setFocus();
  EXPECT_TRUE(List(window).current().hasFocus());
  EXPECT_EQ(&List(window).current(), static_cast<QAbstractItemView*>(&List(window).icons()));
}

}  // namespace
}  // namespace emberbox::explorer
