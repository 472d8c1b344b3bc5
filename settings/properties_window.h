// TFMProps: the properties window, a modal dialog with two pages of which one is shown: the options
// page TSEmberbox, which edits the four options as the bin icon's property page does, and the item
// page TSGeneral, which the bin's view fills with the properties of the items selected in it.
//
// On the options page, showing the window reads the options (the editors' defaults for what is
// missing) and leaves Apply disabled; moving the slider or ticking a check box enables it. Apply, and
// OK on closing, write all four options and run both shell integration switches with the check boxes'
// states; a switch that fails is told in a message box and the rest of that apply is skipped. Cancel,
// Escape and the close button write nothing. On the item page OK, Cancel and Apply change nothing.
//
// Used on the user-interface thread, which has COM initialised (the Send To switch makes a shell link
// object). A window is shown once; each use makes a new one.
#pragma once

#include <cstdint>

#include "platform/ui/control.h"

namespace emberbox::settings {

class TFMProps : public platform::ui::Form {
 public:
  TFMProps();

  // The page control and its pages; the page control's position is the index of the active page.
  platform::ui::Control& PC;
  platform::ui::Control& TSGeneral;
  platform::ui::Control& TSEmberbox;
  void SetActivePage(platform::ui::Control& page);
  bool IsActivePage(const platform::ui::Control& page) const;

  platform::ui::Control& BOk;
  platform::ui::Control& BCancel;
  platform::ui::Control& BApply;

  // The options page.
  platform::ui::Control& TBar;
  platform::ui::Control& LTimes;
  platform::ui::Control& CBShow;
  platform::ui::Control& CBContext;
  platform::ui::Control& CBSendTo;

  // The item page (its other labels are found by name: LType, LFolder, LSize, LContain, Label4 (the
  // caption of LContain), LMSDOS, LCreated, LChanged, LOpened, and the disabled check boxes
  // CBReadonly, CBArchive, CBHidden, CBSystem).
  platform::ui::Control& IIcon;
  platform::ui::Control& LFileName;

  // Writes the options page's state, as Apply does; nothing while the item page is active.
  void ApplyOptions();

 private:
  void FormShow();
  void PCChange();
  void TBarChange();
  void CBShowClick();
  void BApplyClick();
  void FormClose();
};

// Shows the options page of `window` modally, or of a new window without owner when `window` is null
// (a window made here is destroyed again before returning; one passed in stays its caller's): hides
// the item page, makes the options page the active one and captions the window "Properties:
// Emberbox". Returns the modal result: 1 for OK, 2 for Cancel, Escape or the close button.
std::int32_t ShowEmberboxProps(TFMProps* window);

}  // namespace emberbox::settings
