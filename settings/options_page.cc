#include "settings/options_page.h"

#include <string>

#include "platform/com/com.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/message_box.h"
#include "platform/ui/property_sheet.h"
#include "settings/auto_empty_record.h"
#include "settings/settings.h"

namespace emberbox::settings {

namespace {

using enum platform::ui::ControlKind;
using platform::ui::Bounds;

// The template is designed in dialog units of its 8-point font: 4 to a character's width (6 pixels),
// 8 to its height (13 pixels).
constexpr Bounds Units(int left, int top, int width, int height) {
  return {left * 3 / 2, top * 13 / 8, width * 3 / 2, height * 13 / 8};
}

constexpr platform::ui::ControlLayout kPageControls[] = {
    // Drawn first, so that the controls inside it lie on top.
    {kGroupBox, "GroupBox1001", Units(6, 31, 213, 111), "Emberbox Options ", {.id = 1001}},
    {kImage, "Icon", Units(7, 6, 20, 20), "", {.picture = ",-110"}},
    {kLabel, "Label1000", Units(31, 7, 34, 8), "Emberbox", {.id = 1000}},
    {kLabel, "Label1100", Units(31, 15, 153, 8), "\xC2\xA9 vantrel Technologies  www.vantrel.com", {.id = 1100}},
    {kLabel, "LabelSlider", Units(12, 41, 200, 33),
     "Use the slider below to specify how many times Emberbox will overwrite emberized files with random data "
     "before truncating and deleting them. The greater the value the more secure (but slower) the process.",
     {.auto_size = false}},
    {kLabel, "LabelFaster", Units(11, 81, 26, 9), "Faster", {.auto_size = false, .centred = true}},
    {kLabel, "LabelSecure", Units(168, 80, 43, 9), "More secure", {.auto_size = false, .centred = true}},
    {kSlider, "Trackbar1002", Units(39, 78, 130, 21), "", {.id = kPassesTrackbarId}},
    {kLabel, "Label1003", Units(9, 102, 195, 8), "The files will be overwritten for 1 time(s)",
     {.auto_size = false, .id = kPassesStatusId, .centred = true}},
    {kLabel, "LabelNote", Units(12, 120, 200, 18),
     "Note: 7 or more overwrites qualifies for government and military class security.", {.auto_size = false}},
    {kCheckBox, "Check1004", Units(6, 152, 147, 10), "Show progress indicator while emberizing",
     {.id = kShowIndicatorId}},
    {kCheckBox, "Check1050", Units(6, 167, 197, 10), "Add \"Send to Emberbox\" option to right-click context menu",
     {.id = kInsertContextId}},
    {kCheckBox, "Check1051", Units(6, 182, 192, 10), "Add Emberbox option under \"Send To...\" context menu",
     {.id = kInsertSendToId}},
    // Whether the bin empties itself: shown here, changed by 'emberbox autoempty'.
    {kLabel, "Label1060", Units(7, 198, 210, 16), "", {.auto_size = false, .id = kAutoEmptyId}},
};

constexpr platform::ui::FormLayout kPageLayout{"EmberboxOptionsPage", "General", 225 * 3 / 2, 217 * 13 / 8,
                                               kPageControls};
EMBERBOX_DIALOG_RESOURCE(2000, kPageLayout);

// The pass count the status line of the open pages shows; shared by every page of the module.
LONG last_shown_count = 0;
// The pages alive: counted by the page callback and held by the sheets (PSP_USEREFPARENT).
UINT live_pages = 0;

void SetStatusLine(HWND page, LONG count) {
  const std::string line = PassCountStatusLine(count);
  SendDlgItemMessageA(page, kPassesStatusId, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void MarkChanged(HWND page) { SendMessageA(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0); }

bool Checked(HWND page, int id) { return SendDlgItemMessageA(page, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void SetCheck(HWND page, int id, bool on) {
  SendDlgItemMessageA(page, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void OpenPage(HWND page) {
  const Options options = ReadEditorOptions();
  // The position goes in before the range, so a stored count outside it stands at the nearer end.
  SendDlgItemMessageA(page, kPassesTrackbarId, TBM_SETPOS, TRUE, options.shred_count);
  SetCheck(page, kShowIndicatorId, options.show_indicator);
  SetCheck(page, kInsertContextId, options.insert_context);
  SetCheck(page, kInsertSendToId, options.insert_send_to);
  SendDlgItemMessageA(page, kPassesTrackbarId, TBM_SETRANGE, TRUE, MAKELPARAM(kMinPasses, kMaxPasses));
  SetStatusLine(page, options.shred_count);
  last_shown_count = options.shred_count;
  const std::string auto_empty = AutoEmptyLine(ReadAutoEmptyDays());
  SendDlgItemMessageA(page, kAutoEmptyId, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(auto_empty.c_str()));
}

void FollowTrackbar(HWND page) {
  const LONG position = static_cast<LONG>(SendDlgItemMessageA(page, kPassesTrackbarId, TBM_GETPOS, 0, 0));
  if (position == last_shown_count) return;
  SetStatusLine(page, position);
  last_shown_count = position;
  MarkChanged(page);
}

void ApplyPage(HWND page) {
  const Options options{
      .shred_count = static_cast<LONG>(SendDlgItemMessageA(page, kPassesTrackbarId, TBM_GETPOS, 0, 0)),
      .show_indicator = Checked(page, kShowIndicatorId),
      .insert_context = Checked(page, kInsertContextId),
      .insert_send_to = Checked(page, kInsertSendToId),
  };
  CoInitialize(nullptr);  // the Send To switch works with a shell link object
  std::string error;
  const EditorWriteResult result = WriteEditorOptions(options, &error);
  CoUninitialize();
  // As the properties window does: a switch that failed is told, and the options after it stay as
  // they were. The sheet still closes; what was written stays written.
  if (result == EditorWriteResult::kSwitchFailed) MessageBoxA(page, error.c_str(), "Emberbox", MB_OK | MB_ICONERROR);
}

INT_PTR OptionsPageProcedure(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    switch (message) {
      case WM_INITDIALOG: OpenPage(page); return FALSE;
      case WM_COMMAND:
        switch (LOWORD(wparam)) {
          case kShowIndicatorId:
          case kInsertContextId:
          case kInsertSendToId: MarkChanged(page); break;
        }
        return FALSE;
      case WM_NOTIFY: {
        if (wparam == kPassesTrackbarId) {
          FollowTrackbar(page);
          return FALSE;
        }
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        if (!header) return FALSE;
        switch (header->code) {
          case PSN_APPLY: ApplyPage(page); return FALSE;
          case PSN_KILLACTIVE: SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE); return TRUE;
          case PSN_RESET: SetWindowLongPtrA(page, DWLP_MSGRESULT, 0); return FALSE;
        }
        return FALSE;
      }
    }
  } catch (...) {
    // Nothing leaves the procedure: the sheet goes on without this message's work.
  }
  return FALSE;
}

UINT OptionsPageCallback(HWND, UINT message, PROPSHEETPAGEA*) {
  if (message == PSPCB_CREATE) ++live_pages;
  if (message == PSPCB_RELEASE && live_pages > 0) --live_pages;
  return 1;
}

}  // namespace

HRESULT TEmberboxProp::AddPages(LPFNADDPROPSHEETPAGE add_page, LPARAM lparam) {
  return platform::ComCall([&]() -> HRESULT {
    PROPSHEETPAGEA description{};
    description.dwSize = sizeof(PROPSHEETPAGEA);
    description.dwFlags = PSP_USEREFPARENT | PSP_USECALLBACK;
    description.hInstance = GetModuleHandleA(platform::ui::ModulePathOf(&kPageLayout).c_str());
    description.pszTemplate = MAKEINTRESOURCEA(kOptionsPageTemplate);
    description.pfnDlgProc = OptionsPageProcedure;
    description.pfnCallback = OptionsPageCallback;
    description.pcRefParent = &live_pages;
    HPROPSHEETPAGE made = CreatePropertySheetPageA(&description);
    if (made && (!add_page || !add_page(made, lparam))) DestroyPropertySheetPage(made);
    return S_OK;
  });
}

HRESULT TEmberboxProp::ReplacePage(UINT, LPFNADDPROPSHEETPAGE, LPARAM) { return E_NOTIMPL; }

HRESULT TEmberboxProp::Initialize(LPCITEMIDLIST, IDataObject*, HKEY) { return S_OK; }

}  // namespace emberbox::settings
