/*
 * Builds a selection's context menu, shows it through the Qt menu tracker and carries out the
 * entry chosen. BuildContextMenu makes either the bin's desktop-item menu, with the shell's Open
 * and Properties placed around the handlers' entries, or the file menu for a list of Windows
 * paths. ShowContextMenu handles those two shell commands itself, releasing the menu first. It
 * passes any other id to InvokeMenuCommand and then refreshes the enclosing browser or desktop
 * window. ShowProperties gathers pages from the bin class's property-sheet handlers into one
 * sheet. ShowContextMenu and ShowProperties each hold a ShellThread for their COM work.
 */
#include "explorer/context_menu.h"

#include <QWidget>
#include <vector>

#include "desktop/auto_empty.h"
#include "explorer/browser_window.h"
#include "explorer/desktop_window.h"
#include "explorer/item_sources.h"
#include "platform/ui/message_box.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/qt/qt_menu.h"
#include "store/desktop_bin_item.h"

namespace emberbox::explorer {

namespace {

// The shell's own entries around the handlers' ones: "Open" first and in bold, "Properties" last.
void AddShellEntries(HMENU menu) {
  // A handler's entries may begin with a separator of their own.
  const int handlers = GetMenuItemCount(menu);
  InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING | MF_DEFAULT, kOpenCommand, "&Open");
  // After the insert, position 1 holds the first handler entry. An empty menu becomes Open,
  // separator, Properties; one entry "Emberize all" gives Open, separator, Emberize all,
  // separator, Properties.
  if (handlers > 0 && !(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR)) {
    InsertMenuA(menu, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  }
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, kPropertiesCommand, "P&roperties");
}

// The window (a desktop or a browser) that `widget` lies in, to open or refresh from.
template <typename Window>
Window* WindowOf(QWidget& widget) {
  // Starts at the widget itself and climbs through its parents; the nearest one of the requested
  // type wins, and null means none.
  for (QWidget* at = &widget; at; at = at->parentWidget()) {
    if (auto* window = dynamic_cast<Window*>(at)) return window;
  }
  return nullptr;
}

// The AddPages callback: the LPARAM carries the page vector, and returning TRUE accepts every page
// offered.
BOOL AddPage(HPROPSHEETPAGE page, LPARAM pages) {
  reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(pages)->push_back(page);
  return TRUE;
}

}  // namespace

std::unique_ptr<platform::ShellContextMenu> BuildContextMenu(const Selection& selection, std::string* error) {
  // The bin gets its menu only when selected alone; beside other items its kind fails the check
  // below.
  if (selection.size() == 1 && IsBin(selection.front())) {
    LPITEMIDLIST bin = store::FindBinItemID();
    if (!bin) {
      *error = "the bin is not on the desktop";
      return nullptr;
    }
    auto menu = platform::BuildDesktopItemContextMenu(bin, CMF_NORMAL, error);
    // The bin's ID list is freed here whether or not a menu was made.
    ILFree(bin);
    if (menu) AddShellEntries(menu->menu());
    return menu;
  }
  std::vector<std::string> paths;
  for (const ShellItem& item : selection) {
    using enum ShellItem::Kind;
    // One item without a Windows path, or of another kind, rejects the whole selection.
    if ((item.kind != kFile && item.kind != kFolder && item.kind != kDrive) || item.path.empty()) {
      *error = selection.empty() ? "nothing is selected" : "the selection has no context menu";
      return nullptr;
    }
    paths.push_back(item.path);
  }
  // An empty selection skips the loop and ends here.
  if (paths.empty()) {
    *error = "nothing is selected";
    return nullptr;
  }
  return platform::BuildFileContextMenu(paths, CMF_NORMAL, error);
}

HRESULT InvokeMenuCommand(std::unique_ptr<platform::ShellContextMenu> menu, UINT id) {
  // The entry's text is read before Invoke and the reset, so the failure message can still name
  // it.
  char text[256] = "";
  GetMenuStringA(menu->menu(), id, text, sizeof text, MF_BYCOMMAND);
  const HRESULT hr = menu->Invoke(id);
  menu.reset();
  // E_ABORT, a cancelled command, is not reported.
  if (FAILED(hr) && hr != E_ABORT) {
    std::string said = QString::fromUtf8(text).remove('&').toStdString() + " failed: " + platform::HresultMessage(hr);
    MessageBoxA(nullptr, said.c_str(), "Emberbox", MB_OK | MB_ICONERROR);
  }
  return hr;
}

bool ShowContextMenu(QWidget& owner, const Selection& selection, QPoint where) {
  ShellThread thread;
  std::string error;
  std::unique_ptr<platform::ShellContextMenu> menu = BuildContextMenu(selection, &error);
  // No menu, or one with no entries, returns false so the caller shows nothing.
  if (!menu || GetMenuItemCount(menu->menu()) <= 0) return false;
  const UINT id = platform::ui::qt::TrackQtMenu(menu->menu(), where, &owner);
  // Zero means the menu closed with nothing chosen; it still counts as shown.
  if (id == 0) return true;
  if (id == kOpenCommand || id == kPropertiesCommand) {
    // Open and Properties act only on the first selected item, and the menu is released before
    // either runs.
    const ShellItem item = selection.front();
    menu.reset();
    if (id == kPropertiesCommand) {
      ShowProperties(item);
    } else if (DesktopWindow* desktop = WindowOf<DesktopWindow>(owner)) {
      desktop->Open(item);
    } else if (BrowserWindow* browser = WindowOf<BrowserWindow>(owner)) {
      browser->Open(item);
    }
    return true;
  }
  InvokeMenuCommand(std::move(menu), id);
  // A handler's command may have changed files or the bin, so both kinds of enclosing window list
  // their items again.
  if (BrowserWindow* browser = WindowOf<BrowserWindow>(owner)) browser->Refresh();
  if (DesktopWindow* desktop = WindowOf<DesktopWindow>(owner)) desktop->Refresh();
  return true;
}

void ShowProperties(const ShellItem& item) {
  ShellThread thread;
  // Only the bin looks up an ID list; any other item collects no pages and gets the message box.
  LPITEMIDLIST bin = IsBin(item) ? store::FindBinItemID() : nullptr;
  // The bin's options page shows whether it empties itself as the settings record it: the record is
  // brought up to the user's units first, which may have been changed by hand.
  if (bin) desktop::RecordAutoEmpty(desktop::ReadAutoEmpty(desktop::UserAutoEmptyUnits()));
  std::vector<HPROPSHEETPAGE> pages;
  std::vector<IShellPropSheetExt*> handlers;  // alive while their pages show
  if (bin) {
    IDataObject* data = platform::ItemDataObject(bin);
    // The handlers are read from the class key named by the item's path. One that cannot be
    // created, initialised or asked for the sheet interface is skipped; each init reference is
    // dropped while the sheet reference is kept.
    for (const CLSID& class_id : platform::ShellExHandlers("CLSID\\" + item.path, "PropertySheetHandlers")) {
      IShellExtInit* init = nullptr;
      if (FAILED(CoCreateInstance(class_id, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit,
                                  reinterpret_cast<void**>(&init)))) {
        continue;
      }
      IShellPropSheetExt* sheet = nullptr;
      if (data && SUCCEEDED(init->Initialize(nullptr, data, nullptr)) &&
          SUCCEEDED(init->QueryInterface(IID_IShellPropSheetExt, reinterpret_cast<void**>(&sheet)))) {
        sheet->AddPages(AddPage, reinterpret_cast<LPARAM>(&pages));
        handlers.push_back(sheet);
      }
      init->Release();
    }
    if (data) data->Release();
    ILFree(bin);
  }
  if (pages.empty()) {
    const std::string text = "There are no properties to show for " + item.name + ".";
    MessageBoxA(nullptr, text.c_str(), (item.name + " Properties").c_str(), MB_OK | MB_ICONINFORMATION);
  } else {
    // PSH_PROPTITLE makes the caption the item's name followed by " Properties".
    PROPSHEETHEADERA header{sizeof(PROPSHEETHEADERA), PSH_PROPTITLE, nullptr, nullptr, nullptr, item.name.c_str(),
                            static_cast<UINT>(pages.size()), 0, pages.data()};
    PropertySheetA(&header);
  }
  // Released only after PropertySheetA returns, once no page is showing.
  for (IShellPropSheetExt* handler : handlers) handler->Release();
}

}  // namespace emberbox::explorer
