/*
 * Builds the properties window from a constant table of nested control layouts, binds the members
 * to their controls by name and wires their events to the handlers below. Selecting or showing the
 * options page loads the stored options into it through PCChange. Moving the slider or clicking a
 * check box enables Apply. Apply, and closing with OK, go through ApplyOptions, which writes only
 * while the options page is the active one. ShowEmberboxProps hides the item page and shows the
 * options page modally.
 */
#include "settings/properties_window.h"

#include <memory>
#include <string>

#include "platform/ui/dialog_template.h"
#include "platform/ui/message_box.h"
#include "settings/auto_empty_record.h"
#include "settings/settings.h"

namespace emberbox::settings {

namespace {

using enum platform::ui::ControlKind;
using platform::ui::ControlLayout;
using platform::ui::mrCancel;
using platform::ui::mrOk;

// Indexes into kPages, which lists TSGeneral first and TSEmberbox second; the page control's
// position is one of these.
constexpr int kGeneralIndex = 0, kEmberboxIndex = 1;

// The item page: a heading, then three bands parted by lines.
constexpr int kCaptionLeft = 14, kValueLeft = 104, kValueWidth = 220;
// Captions sit at x 14 and values at x 104, with rows 22 apart (64, 86, 108, 130). The three
// bevels at y 52, 154 and 256 divide the page into bands, and the attribute boxes sit two to a
// row, the second 110 to the right.
constexpr ControlLayout kGeneralControls[] = {
    {kImage, "IIcon", {14, 12, 28, 28}},
    {kLabel, "LFileName", {kValueLeft, 19, kValueWidth, 13}, "", {.auto_size = false}},
    {kPanel, "Bevel1", {8, 52, 322, 2}, "", {.bevel_width = 1}},
    {kLabel, "Label1", {kCaptionLeft, 64, 30, 13}, "Type:"},
    {kLabel, "LType", {kValueLeft, 64, kValueWidth, 13}, "", {.auto_size = false}},
    {kLabel, "Label2", {kCaptionLeft, 86, 36, 13}, "Folder:"},
    {kLabel, "LFolder", {kValueLeft, 86, kValueWidth, 13}, "", {.auto_size = false}},
    {kLabel, "Label3", {kCaptionLeft, 108, 26, 13}, "Size:"},
    {kLabel, "LSize", {kValueLeft, 108, kValueWidth, 13}, "", {.auto_size = false}},
    {kLabel, "Label4", {kCaptionLeft, 130, 44, 13}, "Contain:"},
    {kLabel, "LContain", {kValueLeft, 130, kValueWidth, 13}, "", {.auto_size = false}},
    {kPanel, "Bevel2", {8, 154, 322, 2}, "", {.bevel_width = 1}},
    {kLabel, "Label5", {kCaptionLeft, 166, 72, 13}, "MS-DOS Name:"},
    {kLabel, "LMSDOS", {kValueLeft, 166, kValueWidth, 13}, "", {.auto_size = false}},
    {kLabel, "Label6", {kCaptionLeft, 188, 44, 13}, "Created:"},
    {kLabel, "LCreated", {kValueLeft, 188, kValueWidth, 13}, "", {.auto_size = false}},
    {kLabel, "Label7", {kCaptionLeft, 210, 48, 13}, "Changed:"},
    {kLabel, "LChanged", {kValueLeft, 210, kValueWidth, 13}, "", {.auto_size = false}},
    {kLabel, "Label8", {kCaptionLeft, 232, 44, 13}, "Opened:"},
    {kLabel, "LOpened", {kValueLeft, 232, kValueWidth, 13}, "", {.auto_size = false}},
    {kPanel, "Bevel3", {8, 256, 322, 2}, "", {.bevel_width = 1}},
    {kLabel, "Label9", {kCaptionLeft, 270, 54, 13}, "Attributes:"},
    {kCheckBox, "CBReadonly", {kValueLeft, 268, 100, 17}, "Read-Only"},
    {kCheckBox, "CBArchive", {kValueLeft + 110, 268, 100, 17}, "Archive"},
    {kCheckBox, "CBHidden", {kValueLeft, 290, 100, 17}, "Hidden"},
    {kCheckBox, "CBSystem", {kValueLeft + 110, 290, 100, 17}, "System"},
};

// The options page; the group's controls are placed within it.
constexpr ControlLayout kGroupControls[] = {
    {kLabel, "Label14", {10, 18, 300, 64},
     "Use the slider below to specify how many times Emberbox will overwrite emberized files with random data "
     "before truncating and deleting them.  The greater the value the more secure (but slower) the process.",
     {.auto_size = false}},
    {kLabel, "Label15", {10, 94, 32, 13}, "Faster"},
    // Page Up and Page Down move by one pass; the arrow keys do not move it.
    {kSlider, "TBar", {50, 84, 200, 32}, "", {.line_step = 0, .page_step = 1}},
    {kLabel, "Label16", {256, 94, 56, 13}, "More secure"},
    {kLabel, "LTimes", {10, 122, 300, 13}, "The files will be overwritten for 1 time(s)",
     {.auto_size = false, .centred = true}},
    {kLabel, "Label17", {10, 146, 300, 30},
     "Note:  7 or more overwrites qualifies for government and military class security.", {.auto_size = false}},
};

// GroupBox1 carries kGroupControls as its children, so their rectangles are relative to the group
// box.
constexpr ControlLayout kEmberboxControls[] = {
    {kImage, "Image1", {12, 10, 34, 34}},
    {kLabel, "Label13", {56, 10, 0, 0}, "Emberbox", {.font = {.size = 10, .bold = true}}},
    {kLabel, "lblCR", {56, 30, 0, 0}, "\xC2\xA9 vantrel Technologies  www.vantrel.com",
     {.font = {.size = 0, .pixel_height = 9}}},
    {kGroupBox, "GroupBox1", {8, 52, 322, 186}, "Emberization Options ", {}, kGroupControls},
    {kCheckBox, "CBShow", {8, 248, 320, 17}, "Show progress indicator while emberizing"},
    {kCheckBox, "CBContext", {8, 270, 320, 17}, "Add \"Send to Emberbox\" option to right-click context menus"},
    {kCheckBox, "CBSendTo", {8, 292, 320, 17}, "Add Emberbox option under \"Send To...\" context menu"},
    // Whether the bin empties itself: shown here, changed by 'emberbox autoempty'.
    {kLabel, "LAutoEmpty", {10, 318, 320, 26}, "", {.auto_size = false}},
};

constexpr ControlLayout kPages[] = {
    {kTabSheet, "TSGeneral", {0, 0, 338, 350}, "General", {}, kGeneralControls},
    {kTabSheet, "TSEmberbox", {0, 0, 338, 350}, "General", {}, kEmberboxControls},
};

// OK and Cancel carry modal results, so clicking either ends ShowModal with mrOk or mrCancel.
// Apply has none, so clicking it leaves the window open.
constexpr ControlLayout kButtons[] = {
    {kButton, "BOk", {118, 4, 75, 25}, "OK", {.modal_result = mrOk, .is_default = true}},
    {kButton, "BCancel", {198, 4, 75, 25}, "Cancel", {.modal_result = mrCancel, .is_cancel = true}},
    {kButton, "BApply", {278, 4, 75, 25}, "&Apply"},
};

// The page control fills the top of the window, and the button panel starts at y 391 within the
// 362 by 425 form.
constexpr ControlLayout kControls[] = {
    {kPageControl, "PC", {8, 6, 346, 378}, "", {}, kPages},
    {kPanel, "Panel1", {0, 391, 362, 34}, "", {}, kButtons},
};

constexpr platform::ui::FormLayout kLayout{"TFMProps", "Properties", 362, 425, kControls};

}  // namespace

// Form(kLayout) runs before the member initialisers, so every name looked up here already names a
// built control.
TFMProps::TFMProps()
    : Form(kLayout),
      PC((*this)["PC"]),
      TSGeneral((*this)["TSGeneral"]),
      TSEmberbox((*this)["TSEmberbox"]),
      BOk((*this)["BOk"]),
      BCancel((*this)["BCancel"]),
      BApply((*this)["BApply"]),
      TBar((*this)["TBar"]),
      LTimes((*this)["LTimes"]),
      CBShow((*this)["CBShow"]),
      CBContext((*this)["CBContext"]),
      CBSendTo((*this)["CBSendTo"]),
      IIcon((*this)["IIcon"]),
      LFileName((*this)["LFileName"]) {
  // Limits the page positions to 0 and 1.
  PC.SetMax(kEmberboxIndex);
  // The slider starts at 1, which matches the "1 time(s)" that LTimes carries from the layout.
  TBar.SetMin(kMinPasses);
  TBar.SetMax(kMaxPasses);
  TBar.SetPosition(1);
  BApply.SetEnabled(false);
  // The attribute boxes only display values and cannot be ticked.
  for (const char* box : {"CBReadonly", "CBArchive", "CBHidden", "CBSystem"}) (*this)[box].SetEnabled(false);
  // The bin's mark, from the module that holds this window.
  (*this)["Image1"].SetPicture(platform::ui::ModulePathOf(&kLayout) + ",-110");

  OnShow = [this](Form&) { FormShow(); };
  OnClose = [this](Form&) { FormClose(); };
  PC.OnChange = [this](Control&) { PCChange(); };
  TBar.OnChange = [this](Control&) { TBarChange(); };
  // A Space pressed on a check box ticks it, which reaches CBShowClick as a click.
  for (Control* box : {&CBShow, &CBContext, &CBSendTo}) box->OnClick = [this](Control&) { CBShowClick(); };
  BApply.OnClick = [this](Control&) { BApplyClick(); };
}

// Any page other than TSGeneral maps to the options index; IsActivePage compares in the same way.
void TFMProps::SetActivePage(Control& page) { PC.SetPosition(&page == &TSGeneral ? kGeneralIndex : kEmberboxIndex); }

bool TFMProps::IsActivePage(const Control& page) const {
  return PC.position() == (&page == &TSGeneral ? kGeneralIndex : kEmberboxIndex);
}

// PCChange may reach TBarChange, which enables Apply once the window is showing. Disabling Apply
// afterwards opens every window with Apply off.
void TFMProps::FormShow() {
  PCChange();
  BApply.SetEnabled(false);
}

void TFMProps::PCChange() {
  // The item page is filled by its caller, so nothing is loaded here.
  if (!IsActivePage(TSEmberbox)) return;
  const Options options = ReadEditorOptions();
  CBShow.SetChecked(options.show_indicator);
  CBContext.SetChecked(options.insert_context);
  CBSendTo.SetChecked(options.insert_send_to);
  // Calls TBarChange so LTimes follows the slider before the stored count is applied.
  TBarChange();
  const int before = TBar.position();
  TBar.SetPosition(options.shred_count);  // held within the slider's range
  // TBarChange runs again only when the slider actually moved. A stored 25 moves the slider from 1
  // to 10; a stored 1 leaves it where it is.
  if (TBar.position() != before) TBarChange();
  // The stored count, which may lie outside the slider's range, until the slider moves.
  LTimes.SetCaption(PassCountStatusLine(options.shred_count));
  (*this)["LAutoEmpty"].SetCaption(AutoEmptyLine(ReadAutoEmptyDays()));
}

void TFMProps::TBarChange() {
  // Calls made while the window is loading, before it shows, leave Apply as it is.
  if (showing()) BApply.SetEnabled(true);
  LTimes.SetCaption(PassCountStatusLine(TBar.position()));
}

void TFMProps::CBShowClick() { BApply.SetEnabled(true); }

// Apply is disabled afterwards even when ApplyOptions returned early or a switch failed.
void TFMProps::BApplyClick() {
  ApplyOptions();
  BApply.SetEnabled(false);
}

void TFMProps::FormClose() {
  // Only OK writes; Cancel, Escape and the close button give other results.
  if (result() == mrOk) ApplyOptions();
}

void TFMProps::ApplyOptions() {
  if (!IsActivePage(TSEmberbox)) return;
  // Takes the slider's position, so a stored count outside 1..10 is written back clamped. For
  // example, 25 is written as 10.
  const Options options{.shred_count = TBar.position(),
                        .show_indicator = CBShow.checked(),
                        .insert_context = CBContext.checked(),
                        .insert_send_to = CBSendTo.checked()};
  std::string error;
  // Only a failed switch is shown, with the switch's own text, in a message box that has no owner
  // window.
  if (WriteEditorOptions(options, &error) == EditorWriteResult::kSwitchFailed) {
    MessageBoxA(nullptr, error.c_str(), "Emberbox", MB_OK | MB_ICONERROR);
  }
}

std::int32_t ShowEmberboxProps(TFMProps* window) {
  // Owns only a window made here, which is destroyed when the function returns; a window passed in
  // is left to its caller.
  std::unique_ptr<TFMProps> made;
  if (!window) {
    made = std::make_unique<TFMProps>();
    window = made.get();
  }
  window->TSGeneral.SetVisible(false);
  window->SetActivePage(window->TSEmberbox);
  window->SetCaption("Properties: Emberbox");
  return window->ShowModal();
}

}  // namespace emberbox::settings
