/*
 * Opens the explorer's windows and dialogs in a fixed sequence and saves each one as a PNG file in
 * a single folder. Writer grabs a widget, or draws a menu (with an opened submenu) over a grab,
 * after letting the event loop settle; it keeps the path of the last failed save, which
 * WriteScreenshots reports. Modal dialogs and pop-up menus are captured through the Qt backend's
 * on_dialog_shown and OnQtMenuShown hooks, which save and then close them so the blocking call can
 * return. Each hook is set just before the call that opens its subject and cleared right after.
 * PictureBinView opens the bin once for each toolbar kind, and ShowSamplePropertySheet registers
 * an in-memory page template only for the life of its sheet.
 */
#include "explorer/screenshots.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QApplication>
#include <QDir>
#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>

#include "cli/module.h"
#include "explorer/browser_window.h"
#include "explorer/context_menu.h"
#include "explorer/desktop_window.h"
#include "explorer/item_sources.h"
#include "explorer/toolbar_setting.h"
#include "explorer/view_site.h"
#include "explorer/bin_tray.h"
#include "explorer/single_window.h"
#include "platform/registry/registry.h"
#include "platform/ui/qt/icons.h"
#include "store/class_ids.h"
#include "intake/confirm_send.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/message_box.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/list_view_widget.h"
#include "platform/ui/qt/qt_menu.h"
#include "restore/confirm_replace.h"
#include "settings/properties_window.h"
#include "shred/progress_form.h"

namespace emberbox::explorer {

namespace {

// Runs the pending events five times over, so that work queued by one pass (a show that queues a
// layout, which queues a paint) is handled before the next grab.
void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Saves pictures as "<name>.png" in one folder. A failed save does not stop the run; failed()
// keeps only the most recent failing path, and it stays empty while every save works.
class Writer {
 public:
  explicit Writer(const QString& folder) : folder_(folder) {}
  bool Save(QWidget& widget, const char* name) {
    Settle();
    const QString path = folder_.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    // grab() renders the widget itself, so the picture does not depend on what else is on the
    // screen at that position.
    if (!widget.grab().save(path)) {
      failed_ = path.toStdString();
      return false;
    }
    return true;
  }
  // A menu, with the submenu of `open` (when it has one) opened beside its entry.
  bool SaveMenu(QMenu& menu, const QString& open, const char* name) {
    Settle();
    // Without a matching entry, `at` stays (0,0) and `sub` stays null, so the picture is just the
    // menu, e.g. a 200x300 menu gives a 200x300 file.
    QPixmap top = menu.grab(), sub;
    QPoint at;
    for (QAction* action : menu.actions()) {
      // Ampersands are stripped before comparing, so "Se&nd To" matches "Send To". The loop does
      // not stop at the first match, so a later match with the same text overrides it.
      if (!action->menu() || action->text().remove('&') != open) continue;
      menu.setActiveAction(action);
      // The submenu is popped up at the entry's top right, and the events are settled, so that the
      // regrabbed parent shows the entry highlighted.
      action->menu()->popup(menu.mapToGlobal(menu.actionGeometry(action).topRight()));
      Settle();
      top = menu.grab();
      sub = action->menu()->grab();
      // The submenu is placed 2 pixels inside the parent's right edge, level with its entry. For
      // example, a 200x300 menu with the entry at y=40 and a 180x120 submenu puts it at (198,40)
      // and makes the picture 378x300.
      at = QPoint(top.width() - 2, menu.actionGeometry(action).top());
    }
    QPixmap whole(std::max(top.width(), at.x() + sub.width()), std::max(top.height(), at.y() + sub.height()));
    whole.fill(Qt::transparent);
    QPainter painter(&whole);
    painter.drawPixmap(0, 0, top);
    if (!sub.isNull()) painter.drawPixmap(at, sub);
    painter.end();
    const QString path = folder_.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    if (!whole.save(path)) {
      failed_ = path.toStdString();
      return false;
    }
    return true;
  }
  // A window with a menu of it drawn over it at `at` (in the window's coordinates).
  bool SaveWithMenu(QWidget& window, QMenu& menu, QPoint at, const char* name) {
    Settle();
    QPixmap base = window.grab();
    const QPixmap drawn = menu.grab();
    // The canvas grows to hold a menu that reaches past the window. For example, an 860x420 window
    // with a 150x500 menu at (10,20) gives 860x520, and the uncovered area stays transparent.
    QPixmap whole(std::max(base.width(), at.x() + drawn.width()), std::max(base.height(), at.y() + drawn.height()));
    whole.fill(Qt::transparent);
    QPainter painter(&whole);
    painter.drawPixmap(0, 0, base);
    painter.drawPixmap(at, drawn);
    painter.end();
    const QString path = folder_.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    if (!whole.save(path)) {
      failed_ = path.toStdString();
      return false;
    }
    return true;
  }
  const std::string& failed() const { return failed_; }

 private:
  QDir folder_;
  std::string failed_;
};

// A page of the kind a shell extension adds to a sheet, to picture the sheet host with.
constexpr int kSamplePassesId = 101, kSampleKeepId = 102;
// The resource id under which the sample page's in-memory template is registered for
// ShowSamplePropertySheet.
constexpr WORD kSamplePageTemplate = 9001;
using enum platform::ui::ControlKind;
// Positions are x, y, width, height. The two ids connect the slider and the check box to
// SamplePageProcedure's messages.
constexpr platform::ui::ControlLayout kSamplePageControls[] = {
    {kLabel, "LPasses", {10, 12, 0, 0}, "Overwrite passes per file:"},
    {kSlider, "TBPasses", {10, 30, 240, 30}, "", {.id = kSamplePassesId}},
    {kCheckBox, "CBShowProgress", {10, 72, 240, 17}, "Show the progress window", {.id = kSampleKeepId}},
};
constexpr platform::ui::FormLayout kSamplePage{"TSamplePage", "General", 260, 110, kSamplePageControls};

// On WM_INITDIALOG it sets the slider to the range 1 to 10 at 3 and checks the box. Any later
// horizontal scroll (a slider move) sends PSM_CHANGED to the sheet, which enables its Apply
// button. Every other message returns FALSE, which leaves it to the default dialog handling.
INT_PTR SamplePageProcedure(HWND page, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    SendDlgItemMessageA(page, kSamplePassesId, TBM_SETRANGE, TRUE, MAKELPARAM(1, 10));
    SendDlgItemMessageA(page, kSamplePassesId, TBM_SETPOS, TRUE, 3);
    SendDlgItemMessageA(page, kSampleKeepId, BM_SETCHECK, BST_CHECKED, 0);
    return TRUE;
  }
  if (message == WM_HSCROLL) SendMessageA(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
  return FALSE;
}

// The bin's own view in a browser window: details with what the bin holds, each merged menu open,
// the pop-up menu of its items, the Views drop-down with a hint in the status bar, and the window
// with each kind of toolbar.
void PictureBinView(Writer& writer, const std::string& bin_name, const std::string& bin_icon) {
  // The classic pass only saves its toolbar picture, and the views pass saves everything else, so
  // each window state is captured once.
  const std::optional<ToolbarKind> kinds[] = {ToolbarKind::kClassic, ToolbarKind::kViews};
  for (const auto& kind : kinds) {
    SetToolbarKindForRun(kind);
    auto* bin = new BrowserWindow(BrowserWindow::Bin(bin_name, bin_icon));
    bin->resize(860, 420);
    bin->show();
    Settle();
    // Without a hosted view there is nothing to picture, so the window is closed and neither pass
    // continues.
    if (!bin->HostsView()) {
      bin->close();
      break;
    }
    writer.Save(*bin, *kind == ToolbarKind::kClassic ? "bin-toolbar-classic" : "bin-toolbar-views");
    if (*kind == ToolbarKind::kViews) {
      writer.Save(*bin, "bin-view");
      const std::pair<UINT, const char*> popups[] = {{FCIDM_MENU_FILE, "bin-menu-file"},
                                                     {FCIDM_MENU_EDIT, "bin-menu-edit"},
                                                     {FCIDM_MENU_VIEW, "bin-menu-view"},
                                                     {FCIDM_MENU_HELP, "bin-menu-help"}};
      QMenuBar& bar = bin->site().menus().bar();
      for (const auto& [id, name] : popups) {
        QMenu* menu = bin->site().menus().Open(id);
        if (!menu) continue;
        // The menu's position under its bar entry is worked out in the window's coordinates, so
        // the same point both pops the menu up (mapped to global) and places it in the composed
        // picture.
        const QPoint at = bar.mapTo(bin, bar.actionGeometry(menu->menuAction()).bottomLeft());
        menu->popup(bin->mapToGlobal(at));
        writer.SaveWithMenu(*bin, *menu, at, name);
        menu->hide();
      }
      // A right click on the first item opens the view's pop-up menu.
      if (auto* list = bin->view_host().findChild<platform::ui::qt::ListViewWidget*>()) {
        QAbstractItemView& shown = list->current();
        const QModelIndex first = shown.model()->index(0, 0);
        // As a right click does, the item clicked is selected first.
        if (first.isValid()) shown.selectionModel()->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const QPoint point = first.isValid() ? shown.visualRect(first).center() : QPoint(40, 40);
        const QPoint at = shown.viewport()->mapTo(bin, point);
        // Set before the synthetic right click, so the menu is saved at the click point and closed
        // as soon as it shows. The hook is cleared afterwards so later menus are not captured
        // under this name.
        platform::ui::qt::OnQtMenuShown() = [&writer, bin, at](QMenu& menu) {
          writer.SaveWithMenu(*bin, menu, at, "bin-popup-menu");
          menu.close();
        };
        // A context-menu event sent straight to the viewport at the first item's centre (or at
        // (40,40) when the view is empty), in place of a real mouse click.
        QContextMenuEvent right(QContextMenuEvent::Mouse, point, shown.viewport()->mapToGlobal(point));
        QApplication::sendEvent(shown.viewport(), &right);
        platform::ui::qt::OnQtMenuShown() = {};
      }
      // The Views button's drop-down with an item highlighted, whose hint the status bar shows.
      platform::ui::qt::OnQtMenuShown() = [&writer, bin](QMenu& menu) {
        // Entry 1 is made active so that its hint appears in the status bar. Menus with one entry
        // or none are saved without a highlight.
        if (menu.actions().size() > 1) menu.setActiveAction(menu.actions()[1]);
        writer.SaveWithMenu(*bin, menu, bin->mapFromGlobal(menu.pos()), "bin-views-drop-down");
        menu.close();
      };
      bin->site().toolbar().ClickArrow(1021);
      platform::ui::qt::OnQtMenuShown() = {};
      // The properties of a file, of a folder and of every item, as the view's properties command
      // shows them for its selection.
      if (auto* list = bin->view_host().findChild<platform::ui::qt::ListViewWidget*>()) {
        QAbstractItemView& shown = list->current();
        QAbstractItemModel& model = *shown.model();
        // An index of -1 means "none found". A row whose column 4 text is empty counts as a
        // folder, and any other row counts as a file; the first of each kind is kept.
        int file = -1, folder = -1;
        QList<int> all;
        for (int row = 0; row < model.rowCount(); ++row) {
          all.push_back(row);
          if (model.index(row, 4).data().toString().isEmpty()) {
            if (folder < 0) folder = row;
          } else if (file < 0) {
            file = row;
          }
        }
        // For example, with row 0 a folder and row 1 a file, the picks are {1}, {0} and {0,1}.
        const std::pair<QList<int>, const char*> picks[] = {
            {{file}, "properties-file"}, {{folder}, "properties-folder"}, {all, "properties-group"}};
        auto& backend = static_cast<platform::ui::qt::QtBackend&>(platform::ui::CurrentBackend());
        for (const auto& [rows, name] : picks) {
          // Picks with no row of their kind, and an empty group, are skipped, so no properties
          // dialog is opened for a missing item.
          if (rows.contains(-1) || rows.isEmpty()) continue;
          shown.selectionModel()->clearSelection();
          for (int row : rows) {
            shown.selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
          }
          // Saves the properties dialog under the pick's name and rejects it, so the modal call
          // inside SendMessageA returns.
          backend.on_dialog_shown = [&writer, name](QDialog& dialog) {
            writer.Save(dialog, name);
            dialog.reject();
          };
          SendMessageA(bin->site().view_window(), WM_COMMAND, 19, 0);  // "Emberbox properties"
          backend.on_dialog_shown = {};
        }
        shown.selectionModel()->clearSelection();
      }
      // The other styles, as the View menu's items choose them.
      const std::pair<WPARAM, const char*> styles[] = {{22, "bin-view-large-icons"}, {23, "bin-view-small-icons"},
                                                       {24, "bin-view-list"}};
      // Each View command switches the view's style before its picture, so the last style chosen
      // stays in effect until the window closes.
      for (const auto& [command, name] : styles) {
        SendMessageA(bin->site().view_window(), WM_COMMAND, command, 0);
        writer.Save(*bin, name);
      }
    }
    bin->close();
    Settle();
  }
  SetToolbarKindForRun(std::nullopt);
}

}  // namespace

void ShowSamplePropertySheet() {
  // The template is registered under the module that holds PropertySheetA, the same module whose
  // handle the page names, so the sheet finds kSamplePage when it loads resource
  // kSamplePageTemplate.
  const std::string module = platform::ui::ModulePathOf(reinterpret_cast<const void*>(&PropertySheetA));
  HMODULE handle = GetModuleHandleA(module.c_str());
  platform::ui::RegisterDialogTemplate(platform::ModulePath(handle), kSamplePageTemplate, &kSamplePage);
  PROPSHEETPAGEA page{sizeof(PROPSHEETPAGEA), PSP_DEFAULT, handle, MAKEINTRESOURCEA(kSamplePageTemplate), nullptr,
                      nullptr, SamplePageProcedure, 0, nullptr, nullptr};
  HPROPSHEETPAGE made = CreatePropertySheetPageA(&page);
  if (!made) return;
  // One page, with PSH_PROPTITLE making the caption read as the properties of "Emberbox".
  PROPSHEETHEADERA header{sizeof(PROPSHEETHEADERA), PSH_PROPTITLE, nullptr, nullptr, nullptr, "Emberbox", 1, 0, &made};
  PropertySheetA(&header);
  // A null layout removes the registration again after the modal sheet has closed.
  platform::ui::RegisterDialogTemplate(platform::ModulePath(handle), kSamplePageTemplate, nullptr);
}

bool WriteScreenshots(const std::string& folder, std::string* error) {
  auto* backend = dynamic_cast<platform::ui::qt::QtBackend*>(&platform::ui::CurrentBackend());
  // Both the backend and the folder are checked before anything is opened; the message says which
  // of the two was missing.
  if (!backend || !QDir().mkpath(QString::fromStdString(folder))) {
    *error = backend ? "cannot make the folder " + folder : "the Qt backend is not installed";
    return false;
  }
  Writer writer(QString::fromStdString(folder));
  {
    // Lives only for its block, so the desktop is destroyed before the browser windows open.
    DesktopWindow desktop;
    desktop.show();
    writer.Save(desktop, "desktop");
  }
  {
    auto* computer = new BrowserWindow(BrowserWindow::MyComputer("My Computer"));
    computer->show();
    writer.Save(*computer, "browser");
    computer->close();
    std::string bin_name = "Emberbox", bin_icon = "user-trash-full";
    // The bin's name and icon come from its desktop item when there is one; otherwise the defaults
    // above are used.
    for (const ShellItem& item : ListDesktop()) {
      if (IsBin(item)) bin_name = item.name, bin_icon = item.icon;
    }
    auto* bin = new BrowserWindow(BrowserWindow::Bin(bin_name, bin_icon));
    bin->show();
    writer.Save(*bin, "bin");
    bin->close();
    PictureBinView(writer, bin_name, bin_icon);
  }

  // Each modal dialog is pictured as soon as it shows, then cancelled.
  const char* name = "";
  // Saving and then rejecting makes each ShowModal or modal call return right away, without anyone
  // clicking.
  backend->on_dialog_shown = [&](QDialog& dialog) {
    writer.Save(dialog, name);
    dialog.reject();
  };
  {
    name = "send-question";
    intake::TFMConfDelete dialog;
    // The question's caption and text are taken from SendQuestionFor for a single file, so the
    // picture shows the wording a real send uses.
    const intake::SendQuestion question = intake::SendQuestionFor({"C:\\Documents\\Quarterly report.doc"}, {});
    dialog.SetCaption(question.caption);
    dialog.LCaption.SetCaption(question.text);
    dialog.ShowModal();
  }
  {
    name = "replace";
    restore::TFMConfirm dialog;
    dialog.LThis.SetCaption("This folder already contains a file called C:\\Documents\\Quarterly report.doc");
    dialog.LBytes1.SetCaption("24576 bytes");
    dialog.LBytes2.SetCaption("20480 bytes");
    dialog.LModified1.SetCaption("modified on Friday, December 11, 2026,  4:12:09 PM");
    dialog.LModified2.SetCaption("modified on Monday, November 30, 2026, 9:41:53 AM");
    dialog["IFirst"].SetPicture("x-office-document");
    dialog["ISecond"].SetPicture("x-office-document");
    dialog.ShowModal();
  }
  {
    name = "message-box";
    MessageBoxA(nullptr, "Are you sure you want to shred all items in the Emberbox?", "Confirm Shred",
                MB_YESNO | MB_ICONQUESTION);
  }
  {
    name = "property-sheet";
    ShowSamplePropertySheet();
  }
  {
    // The properties window as the host opens it, from the library (whose mark it shows).
    name = "properties-options";
    cli::ModuleExports module;
    std::string load_error;
    if (cli::LoadModule(&module, &load_error)) module.ShowEmberboxProps(nullptr);
  }
  {
    // The bin icon's Properties: the sheet of its registered property-sheet handlers.
    name = "bin-properties";
    for (const ShellItem& item : ListDesktop()) {
      // Each bin item on the desktop opens its properties, so the hook saves it under
      // "bin-properties".
      if (IsBin(item)) ShowProperties(item);
    }
  }
  // The dialog hook is cleared before the progress window, which is shown modelessly and grabbed
  // directly.
  backend->on_dialog_shown = {};
  {
    shred::TFMProgress progress;
    // The totals are set before Show and the positions after it. The picture shows 5 of 12 overall
    // and 2 of 3 for the current file.
    progress.PBTotal.SetMax(12);
    progress.PBCurrent.SetMax(3);
    progress.Show();
    progress.LCFile.SetCaption("C:\\Documents\\Quarterly report.doc");
    progress.PBTotal.SetPosition(5);
    progress.PBCurrent.SetPosition(2);
    if (auto* window = backend->WindowOf(progress)) writer.Save(*window, "progress");
    progress.Hide();
  }
  {
    // The context menus: the bin icon's, and a file's with its Send To submenu opened (a drive's when
    // the first drive holds no file at its top).
    ShellThread thread;
    // Pairs of selection and picture name. The bin's menu comes first, then at most one file or
    // drive menu.
    std::vector<std::pair<Selection, const char*>> menus;
    for (const ShellItem& item : ListDesktop()) {
      if (IsBin(item)) menus.push_back({{item}, "bin-menu"});
    }
    if (const std::vector<ShellItem> drives = ListDrives(); !drives.empty()) {
      std::vector<ShellItem> items;
      std::string error;
      ShellItem chosen = drives.front();
      // The first file found at the top of the first drive is used. If the listing fails or
      // contains no file, the drive itself stays chosen.
      if (ListFolder(chosen.path, &items, &error)) {
        for (const ShellItem& item : items) {
          if (item.kind == ShellItem::Kind::kFile) {
            chosen = item;
            break;
          }
        }
      }
      menus.push_back({{chosen}, "file-menu"});
    }
    for (const auto& [selection, menu_name] : menus) {
      std::string error;
      auto menu = BuildContextMenu(selection, &error);
      // A selection whose menu cannot be built is skipped, so no picture is taken for it.
      if (!menu) continue;
      platform::ui::qt::OnQtMenuShown() = [&writer, name = menu_name](QMenu& shown) {
        writer.SaveMenu(shown, QString::fromLatin1(platform::kSendToMenuText), name);
        shown.close();
      };
      platform::ui::qt::TrackQtMenu(menu->menu(), QPoint(40, 40));
    }
    platform::ui::qt::OnQtMenuShown() = {};
  }
  {
    // The bin's window alone (--bin), the panel icon's menu, and the desktop launcher's two pictures
    // as a desktop shows them.
    std::string ignored;
    if (std::optional<BrowserWindow::Location> location = BinLocation(&ignored)) {
      if (BrowserWindow* alone = OpenAlone(*location).window) {
        writer.Save(*alone, "bin-alone");
        alone->close();
      }
    }
    BinTray tray;
    // The signal is emitted by hand, as a real opening would emit it, so anything connected to it
    // runs before the menu is popped up and saved.
    emit tray.menu().aboutToShow();
    tray.menu().popup(QPoint(40, 40));
    // An empty entry text never matches, so the tray menu is saved without a submenu.
    writer.SaveMenu(tray.menu(), QString(), "tray-menu");
    tray.menu().close();
    QWidget launchers;
    launchers.setObjectName(QStringLiteral("Launchers"));
    auto* row = new QHBoxLayout(&launchers);
    // The DefaultIcon key of the bin's class, whose EMPTY and FULL values name the two launcher
    // icons, drawn at 64x64.
    const std::string key = std::string("CLSID\\") + kEmberboxFolderClsid + "\\DefaultIcon";
    for (const char* state : {"EMPTY", "FULL"}) {
      auto* cell = new QVBoxLayout;
      auto* picture = new QLabel(&launchers);
      picture->setPixmap(
          platform::ui::qt::IconFor(platform::ReadStringValue(HKEY_CLASSES_ROOT, key, state)).pixmap(64, 64));
      picture->setAlignment(Qt::AlignCenter);
      auto* caption = new QLabel(QStringLiteral("Emberbox"), &launchers);
      caption->setAlignment(Qt::AlignCenter);
      cell->addWidget(picture);
      cell->addWidget(caption);
      row->addLayout(cell);
    }
    launchers.resize(200, 110);
    launchers.show();
    writer.Save(launchers, "launcher-icons");
  }
  Settle();
  // Any failed save makes the whole run report failure, naming the last file that could not be
  // written.
  if (!writer.failed().empty()) {
    *error = "cannot write " + writer.failed();
    return false;
  }
  return true;
}

}  // namespace emberbox::explorer
