/*
 * Runs Win32-style property sheets on top of the form layer: CreatePropertySheetPageA copies a
 * caller's page description and pairs it with its dialog template, and PropertySheetA hands the
 * pages to a Sheet that builds one Form with a tab per page. Sheet::Run gives each accepted page,
 * and each of its numbered controls, a window whose procedure is either the page's dialog
 * procedure or ControlProcedure, then shows the form modally. The Dialogs() map, keyed by page
 * window, is the state shared with GetDlgItem, SendDlgItemMessageA and the window-long calls that
 * page procedures use. Notifications go out through Notify, which reads the page's DWLP_MSGRESULT
 * answer back from that map.
 */
#include "platform/ui/property_sheet.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog_template.h"

namespace {
// Number of PropertySheetPage objects now alive; raised by the constructor, lowered by the
// destructor and read by LivePropertySheetPages.
std::atomic<int> live_pages{0};
}  // namespace

// A page made by CreatePropertySheetPageA, before and while its sheet shows it.
struct PropertySheetPage {
  PropertySheetPage() { ++live_pages; }
  ~PropertySheetPage() { --live_pages; }
  PropertySheetPage(const PropertySheetPage&) = delete;
  PropertySheetPage& operator=(const PropertySheetPage&) = delete;

  // Holds dwSize bytes of the caller's structure, but never fewer than a whole PROPSHEETPAGEA, so
  // page() can read every field.
  std::vector<unsigned char> bytes;  // the caller's PROPSHEETPAGEA as given (its size may be larger)
  const emberbox::platform::ui::FormLayout* layout = nullptr;
  PROPSHEETPAGEA& page() { return *reinterpret_cast<PROPSHEETPAGEA*>(bytes.data()); }
};

namespace emberbox::platform::ui {

namespace {

using enum ControlKind;

// Dialog units of the sheet's frame: kTabFrame is added to the tallest page's height for the tab
// strip and its border.
constexpr int kMargin = 7, kButtonWidth = 75, kButtonHeight = 23, kTabFrame = 26;

// What a dialog page window holds: its procedure's values and the windows of its numbered controls.
struct DialogWindow {
  // The page's DWLP_MSGRESULT; Notify zeroes it before each WM_NOTIFY and returns what the
  // procedure left in it.
  LONG_PTR msg_result = 0;
  LONG_PTR user = 0;
  // Control number to control window, filled by Sheet::Run; GetDlgItem looks here.
  std::map<int, HWND> items;
};

// One map for the whole process, keyed by page window; Run adds an entry per page and ~Sheet
// erases it.
std::map<HWND, DialogWindow>& Dialogs() {
  static std::map<HWND, DialogWindow> dialogs;
  return dialogs;
}

// The window of one numbered control: the messages of its kind set and read the control.
LRESULT ControlProcedure(Control& control, UINT message, WPARAM wparam, LPARAM lparam) {
  // A message of another kind is answered with 0 and changes nothing.
  switch (message) {
    case BM_GETCHECK: return control.checked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK: control.SetChecked(wparam == BST_CHECKED); return 0;
    case TBM_GETPOS: return control.position();
    case TBM_SETPOS: control.SetPosition(static_cast<int>(lparam)); return 0;
    case TBM_SETRANGE:
      // The low word is the minimum and the high word the maximum, each read as a signed 16-bit
      // value: MAKELPARAM(1, 10) gives a range of 1 to 10.
      control.SetMin(static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lparam))));
      control.SetMax(static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lparam))));
      return 0;
    case TBM_SETRANGEMIN: control.SetMin(static_cast<int>(lparam)); return 0;
    case TBM_SETRANGEMAX: control.SetMax(static_cast<int>(lparam)); return 0;
    // A null text sets an empty caption.
    case WM_SETTEXT: control.SetCaption(lparam ? reinterpret_cast<const char*>(lparam) : ""); return TRUE;
    default: return 0;
  }
}

// Icons named ",-N" in a template are the page's module's own.
void ResolveModuleIcons(Control& control, HINSTANCE module) {
  // A picture ",-5" becomes the module's path followed by ",-5"; children are handled recursively,
  // so nested images are resolved too.
  if (control.kind() == kImage && control.picture().starts_with(",-")) {
    control.SetPicture(ModulePath(module) + control.picture());
  }
  for (const auto& child : control.children()) ResolveModuleIcons(*child, module);
}

// A page made with PSP_USEREFPARENT holds a count of its parent's while it exists.
void HoldParent(PROPSHEETPAGEA& page, int by) {
  // The count is raised by one on creation and lowered by one on release, and never drops below
  // zero.
  if (!(page.dwFlags & PSP_USEREFPARENT) || !page.pcRefParent || (by < 0 && *page.pcRefParent == 0)) return;
  *page.pcRefParent += by;
}

// Owns the pages it is given from construction on and deletes them in its destructor; Run is
// called once.
class Sheet {
 public:
  Sheet(const PROPSHEETHEADERA& header, std::vector<PropertySheetPage*> pages);
  ~Sheet();
  INT_PTR Run();

 private:
  // made is owned by the Sheet; window stays null and created false until Run accepts and
  // initialises the page.
  struct Page {
    PropertySheetPage* made;
    Control* tab = nullptr;
    HWND window = nullptr;
    bool created = false;
  };

  LRESULT Notify(Page& page, UINT code);
  bool Apply();
  void Reset();
  LRESULT SheetProcedure(UINT message, WPARAM wparam, LPARAM lparam);

  static constexpr ControlLayout kControls[] = {
      {kPageControl, "Pages", {kMargin, kMargin, 0, 0}},
      {kButton, "BOK", {0, 0, kButtonWidth, kButtonHeight}, "OK", {.is_default = true}},
      {kButton, "BCancel", {0, 0, kButtonWidth, kButtonHeight}, "Cancel", {.is_cancel = true}},
      {kButton, "BApply", {0, 0, kButtonWidth, kButtonHeight}, "&Apply"},
  };

  std::unique_ptr<Form> form_;
  HWND window_ = nullptr;
  std::vector<Page> pages_;
  // Index of the page in front, which gets PSN_SETACTIVE and PSN_KILLACTIVE.
  size_t front_ = 0;
  // Set once any Apply succeeds; it makes Run return 1 even when the sheet is then cancelled.
  bool applied_ = false;
};

// For one page of 220 by 100, the page control is 228 by 126, and the client area is 242 by 170,
// leaving room below for the buttons.
Sheet::Sheet(const PROPSHEETHEADERA& header, std::vector<PropertySheetPage*> pages) {
  std::string caption = header.pszCaption ? header.pszCaption : "";
  if (header.dwFlags & PSH_PROPTITLE) caption += " Properties";
  int width = 0, height = 0;
  for (PropertySheetPage* page : pages) {
    width = std::max(width, page->layout->client_width);
    height = std::max(height, page->layout->client_height);
  }
  const int pages_width = width + 8, pages_height = height + kTabFrame;
  const int client_width = pages_width + 2 * kMargin;
  const int client_height = pages_height + 3 * kMargin + kButtonHeight;
  const FormLayout layout{"PropertySheet", "", client_width, client_height, kControls};
  form_ = std::make_unique<Form>(layout);
  form_->SetCaption(caption);
  Form& form = *form_;
  form["Pages"].bounds = {kMargin, kMargin, pages_width, pages_height};
  const int buttons_top = client_height - kMargin - kButtonHeight;
  int left = client_width - kMargin - kButtonWidth;
  // Buttons are placed right to left with 6 units between them; with PSH_NOAPPLYNOW, Apply is
  // hidden and Cancel takes the rightmost place.
  for (const char* name : {"BApply", "BCancel", "BOK"}) {
    if (std::strcmp(name, "BApply") == 0 && (header.dwFlags & PSH_NOAPPLYNOW)) {
      form[name].SetVisible(false);
      continue;
    }
    form[name].bounds = {left, buttons_top, kButtonWidth, kButtonHeight};
    left -= kButtonWidth + 6;
  }
  // Apply stays disabled until a page sends PSM_CHANGED.
  form["BApply"].SetEnabled(false);
  // OK closes only when every page accepts the apply.
  form["BOK"].OnClick = [this](Control&) {
    if (Apply()) form_->SetModalResult(mrOk);
  };
  form["BApply"].OnClick = [this](Control& apply) {
    if (Apply()) apply.SetEnabled(false);
  };
  // Cancel always closes; the pages' answers to PSN_RESET are not read.
  form["BCancel"].OnClick = [this](Control&) {
    Reset();
    form_->SetModalResult(mrCancel);
  };

  // The sheet's own window: the parent of the page windows, which receives PSM_CHANGED and
  // PSM_UNCHANGED.
  window_ = CreateDetachedWindow([this](HWND, UINT message, WPARAM wparam, LPARAM lparam) {
    return SheetProcedure(message, wparam, lparam);
  });
  for (size_t i = 0; i < pages.size(); ++i) {
    PROPSHEETPAGEA& page = pages[i]->page();
    // A page without PSP_USETITLE or with a null title is named after its template's caption.
    const char* title = (page.dwFlags & PSP_USETITLE) && page.pszTitle ? page.pszTitle : pages[i]->layout->caption;
    Page made{pages[i]};
    // Tabs are named Page1, Page2 and so on, in the order of the handles.
    made.tab = form["Pages"].Add(kTabSheet, "Page" + std::to_string(i + 1), {0, 0, width, height}, title);
    made.tab->AddLayout(pages[i]->layout->controls);
    ResolveModuleIcons(*made.tab, page.hInstance);
    pages_.push_back(made);
  }
  // PropertySheetA never passes an empty list, so size() - 1 is valid; with 2 pages, nStartPage 5
  // becomes page 1.
  front_ = std::min<size_t>(header.nStartPage, pages_.size() - 1);
}

// Each page's control windows and map entry go before its page window, and the release callback
// runs before the parent hold is dropped and the page is deleted.
Sheet::~Sheet() {
  for (Page& page : pages_) {
    if (page.window) {
      for (auto& [id, item] : Dialogs()[page.window].items) DestroyWindow(item);
      Dialogs().erase(page.window);
      DestroyWindow(page.window);
    }
    PROPSHEETPAGEA& info = page.made->page();
    if ((info.dwFlags & PSP_USECALLBACK) && info.pfnCallback) info.pfnCallback(nullptr, PSPCB_RELEASE, &info);
    HoldParent(info, -1);
    delete page.made;
  }
  if (window_) DestroyWindow(window_);
}

INT_PTR Sheet::Run() {
  // Nothing is shown when the sheet's window could not be made; the destructor still releases the
  // pages.
  if (!window_) return -1;
  for (Page& page : pages_) {
    PROPSHEETPAGEA& info = page.made->page();
    // A PSPCB_CREATE answer of 0 refuses the page: its tab is hidden and created stays false, so
    // Notify skips it.
    if ((info.dwFlags & PSP_USECALLBACK) && info.pfnCallback && info.pfnCallback(nullptr, PSPCB_CREATE, &info) == 0) {
      page.tab->SetVisible(false);
      continue;
    }
    DLGPROC procedure = info.pfnDlgProc;
    page.window = CreateChildWindow(window_, [procedure](HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
      return static_cast<LRESULT>(procedure(window, message, wparam, lparam));
    });
    if (!page.window) continue;
    // The entry is made before any control window, so GetDlgItem works in the page's procedure
    // during WM_INITDIALOG.
    DialogWindow& dialog = Dialogs()[page.window];
    // Every numbered control of the page is a window; clicks and slides reach the page's procedure.
    std::vector<Control*> stack{page.tab};
    while (!stack.empty()) {
      Control* control = stack.back();
      stack.pop_back();
      for (const auto& child : control->children()) stack.push_back(child.get());
      // The tab sheet itself and controls numbered 0 get no window.
      if (control == page.tab || control->id == 0) continue;
      HWND item = CreateChildWindow(page.window, [control](HWND, UINT message, WPARAM wparam, LPARAM lparam) {
        return ControlProcedure(*control, message, wparam, lparam);
      });
      if (!item) continue;
      dialog.items[control->id] = item;
      const HWND page_window = page.window;
      const int id = control->id;
      if (control->kind() == kSlider) {
        // A slide tells the page the way a trackbar does: thumb position, end of tracking, then
        // NM_RELEASEDCAPTURE with the control's number.
        control->OnChange = [page_window, item, id](Control& slider) {
          SendMessageA(page_window, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, static_cast<WORD>(slider.position())),
                       reinterpret_cast<LPARAM>(item));
          SendMessageA(page_window, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(item));
          NMHDR released{item, static_cast<UINT_PTR>(id), NM_RELEASEDCAPTURE};
          SendMessageA(page_window, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&released));
        };
      } else if (control->kind() == kButton || control->kind() == kCheckBox) {
        // A click or tick reaches the page as WM_COMMAND carrying the control's number and
        // BN_CLICKED.
        control->OnClick = [page_window, item, id](Control&) {
          SendMessageA(page_window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                       reinterpret_cast<LPARAM>(item));
        };
      }
    }
    // Sent only after every control window exists; lParam is the page's own copy of
    // PROPSHEETPAGEA.
    SendMessageA(page.window, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&info));
    page.created = true;
  }
  // A refused front page gets no PSN_SETACTIVE.
  if (pages_[front_].created) Notify(pages_[front_], PSN_SETACTIVE);
  const int result = form_->ShowModal();
  // For example, Apply followed by Cancel returns 1.
  return result == mrOk || applied_ ? 1 : 0;
}

LRESULT Sheet::Notify(Page& page, UINT code) {
  // A page that was never created answers 0, which counts as PSNRET_NOERROR in Apply.
  if (!page.created) return 0;
  PSHNOTIFY notice{{window_, 0, code}, 0};
  // Zeroed first, so a procedure that leaves DWLP_MSGRESULT unset answers 0.
  Dialogs()[page.window].msg_result = 0;
  SendMessageA(page.window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
  return Dialogs()[page.window].msg_result;
}

bool Sheet::Apply() {
  // Only the front page is asked about leaving; any nonzero answer stops the apply before
  // PSN_APPLY is sent.
  if (Notify(pages_[front_], PSN_KILLACTIVE) != 0) return false;  // the page refuses to be left
  for (Page& page : pages_) {
    // The loop stops at the first page that does not answer PSNRET_NOERROR, so later pages are not
    // asked.
    if (Notify(page, PSN_APPLY) != PSNRET_NOERROR) return false;
  }
  applied_ = true;
  return true;
}

void Sheet::Reset() {
  for (Page& page : pages_) Notify(page, PSN_RESET);
}

// Only the Apply button's state is driven from the pages; every message is answered with 0.
LRESULT Sheet::SheetProcedure(UINT message, WPARAM, LPARAM) {
  switch (message) {
    case PSM_CHANGED: (*form_)["BApply"].SetEnabled(true); return 0;
    case PSM_UNCHANGED: (*form_)["BApply"].SetEnabled(false); return 0;
    default: return 0;
  }
}

}  // namespace

}  // namespace emberbox::platform::ui

using namespace emberbox::platform;
using namespace emberbox::platform::ui;

HPROPSHEETPAGE CreatePropertySheetPageA(const PROPSHEETPAGEA* page) {
  // A structure without its last field, pcRefParent, is accepted; anything shorter, or one without
  // a dialog procedure, is not.
  if (!page || page->dwSize < sizeof(PROPSHEETPAGEA) - sizeof(UINT*) || !page->pfnDlgProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const FormLayout* layout = FindDialogTemplate(page->hInstance, page->pszTemplate);
  if (!layout) {
    SetLastError(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND
    return nullptr;
  }
  // Owned by the caller until it is passed to PropertySheetA or DestroyPropertySheetPage.
  auto* made = new PropertySheetPage;
  made->bytes.assign(reinterpret_cast<const unsigned char*>(page),
                     reinterpret_cast<const unsigned char*>(page) + std::max<size_t>(page->dwSize, sizeof(PROPSHEETPAGEA)));
  // A short structure has no pcRefParent of its own, so the copy's field is cleared rather than
  // taken from the bytes past its end.
  if (page->dwSize < sizeof(PROPSHEETPAGEA)) made->page().pcRefParent = nullptr;
  made->page().dwSize = static_cast<DWORD>(made->bytes.size());
  made->layout = layout;
  // The hold is taken only after the copy is complete, so a refused page never holds its parent.
  HoldParent(made->page(), +1);
  return made;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  if (!page) return FALSE;
  // The same release as ~Sheet: callback, then parent hold, then deletion.
  PROPSHEETPAGEA& info = page->page();
  if ((info.dwFlags & PSP_USECALLBACK) && info.pfnCallback) info.pfnCallback(nullptr, PSPCB_RELEASE, &info);
  HoldParent(info, -1);
  delete page;
  return TRUE;
}

INT_PTR PropertySheetA(const PROPSHEETHEADERA* header) {
  if (!header || !header->phpage || header->nPages == 0) return -1;
  // Handles are copied; the sheet deletes the pages even when Run returns -1.
  std::vector<PropertySheetPage*> pages(header->phpage, header->phpage + header->nPages);
  if (std::find(pages.begin(), pages.end(), nullptr) != pages.end()) return -1;
  Sheet sheet(*header, std::move(pages));
  return sheet.Run();
}

// An unknown dialog, or a number with no window, gives null.
HWND GetDlgItem(HWND dialog, int id) {
  auto it = Dialogs().find(dialog);
  if (it == Dialogs().end()) return nullptr;
  auto item = it->second.items.find(id);
  return item == it->second.items.end() ? nullptr : item->second;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageA(item, message, wparam, lparam) : 0;
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  auto it = Dialogs().find(window);
  if (it == Dialogs().end()) return 0;
  // Any index other than DWLP_USER reads and writes the message result; the previous value is
  // returned.
  LONG_PTR& slot = index == DWLP_USER ? it->second.user : it->second.msg_result;
  return std::exchange(slot, value);
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
  auto it = Dialogs().find(window);
  if (it == Dialogs().end()) return 0;
  return index == DWLP_USER ? it->second.user : it->second.msg_result;
}

// Counts pages whether or not a sheet holds them.
int emberbox::platform::ui::LivePropertySheetPages() { return live_pages; }
