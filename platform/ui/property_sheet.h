// Property sheets: a modal window of pages, each page a dialog made from a module's dialog template
// (dialog_template.h) and run by its dialog procedure, with OK, Cancel and Apply.
//
// A page is a window (a child of the sheet) and so is each of its controls that has a number, so the
// page's procedure works as on Win32: it gets WM_INITDIALOG (lParam: the page's PROPSHEETPAGEA), finds
// its controls with GetDlgItem and sets them with SendMessageA (TBM_SETRANGE, TBM_SETPOS, TBM_GETPOS,
// BM_SETCHECK, BM_GETCHECK, WM_SETTEXT); a person's tick of a check box or press of a button reaches it
// as WM_COMMAND (BN_CLICKED), a slide of a trackbar as WM_HSCROLL followed by the trackbar's WM_NOTIFY
// (NM_RELEASEDCAPTURE, wParam the trackbar's number); it tells the sheet of a change with
// PSM_CHANGED (which enables Apply) and answers the sheet's WM_NOTIFY through
// SetWindowLongPtrA(page, DWLP_MSGRESULT, ...). An icon of a template whose picture is ",-N" is icon
// resource N of the page's own module.
//
// OK sends PSN_KILLACTIVE to the page in front (a nonzero result keeps the sheet open), then PSN_APPLY
// to every page (PSNRET_INVALID keeps it open), and closes it; Apply does the same and stays; Cancel
// and the window's close button send PSN_RESET to every page. Pages are all made when the sheet opens.
// The sheet is a form (control.h) shown by the current backend: "PropertySheet", its pages tab sheets
// of the page control "Pages", its buttons "BOK", "BCancel" and "BApply". Used on the user-interface
// thread.
#pragma once

#include "platform/shell/module_resources.h"
#include "platform/windows/windows.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
struct PROPSHEETPAGEA;
using LPFNPSPCALLBACKA = UINT (*)(HWND, UINT, PROPSHEETPAGEA*);
using HPROPSHEETPAGE = struct PropertySheetPage*;

constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr WPARAM BST_UNCHECKED = 0, BST_CHECKED = 1;
constexpr WORD BN_CLICKED = 0;
constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_SETPOS = WM_USER + 5;
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
constexpr WORD TB_THUMBPOSITION = 4;
constexpr WORD TB_ENDTRACK = 8;
constexpr UINT PSM_CHANGED = WM_USER + 104;
constexpr UINT PSM_UNCHANGED = WM_USER + 109;
constexpr UINT NM_RELEASEDCAPTURE = 0U - 16U;
constexpr UINT PSN_FIRST = 0U - 200U;
constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
constexpr UINT PSN_APPLY = PSN_FIRST - 2;
constexpr UINT PSN_RESET = PSN_FIRST - 3;
constexpr LONG_PTR PSNRET_NOERROR = 0, PSNRET_INVALID = 1;
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_USER = 16;
constexpr DWORD PSP_DEFAULT = 0, PSP_USETITLE = 0x8, PSP_USEREFPARENT = 0x40, PSP_USECALLBACK = 0x80;
constexpr UINT PSPCB_RELEASE = 1, PSPCB_CREATE = 2;
constexpr DWORD PSH_DEFAULT = 0, PSH_PROPTITLE = 0x1, PSH_NOAPPLYNOW = 0x80;

constexpr WORD LOWORD(std::uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(low) | static_cast<WPARAM>(high) << 16; }
constexpr LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(static_cast<DWORD>(low) | static_cast<DWORD>(high) << 16); }

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
};

struct PROPSHEETPAGEA {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  LPCSTR pszTemplate;
  HICON hIcon;
  LPCSTR pszTitle;  // with PSP_USETITLE; else the template's caption names the tab
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKA pfnCallback;  // with PSP_USECALLBACK: PSPCB_CREATE before the page is made (0
                                 // refuses it), PSPCB_RELEASE when the page is destroyed
  UINT* pcRefParent;  // with PSP_USEREFPARENT: raised by one while the page exists
};

struct PROPSHEETHEADERA {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  HICON hIcon;
  LPCSTR pszCaption;  // with PSH_PROPTITLE: "Properties for <caption>"... as "<caption> Properties"
  UINT nPages;
  UINT nStartPage;
  HPROPSHEETPAGE* phpage;
};

// A page from `page` (copied, the size of the caller's structure included): null with
// ERROR_RESOURCE_NAME_NOT_FOUND when its module has no such template, ERROR_INVALID_PARAMETER for a
// page without a dialog procedure.
HPROPSHEETPAGE CreatePropertySheetPageA(const PROPSHEETPAGEA* page);
// Destroys a page that was not handed to PropertySheetA (which destroys its pages itself).
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);

// Shows the sheet modally; returns 1 when it was closed with OK or a change was applied, 0 when it was
// cancelled, -1 (nothing shown) when it has no pages. Destroys its pages.
INT_PTR PropertySheetA(const PROPSHEETHEADERA* header);

namespace emberbox::platform::ui {
// The pages made and not yet destroyed (by DestroyPropertySheetPage or by their sheet), in this process.
int LivePropertySheetPages();
}  // namespace emberbox::platform::ui

// The window of control `id` of a dialog page; null when it has none.
HWND GetDlgItem(HWND dialog, int id);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);

// A page's DWLP_MSGRESULT (its answer to the notification being handled) and DWLP_USER values.
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND window, int index);
