// The options page of the bin icon's property sheet. TEmberboxProp is the property-sheet handler that
// registration names for the bin's class: it adds one page, "General", made from the module's dialog
// template 2000 and run by the page's own dialog procedure, on which a person edits the four options.
//
// Opening the page reads the options (the editors' defaults for what is missing); the trackbar offers
// 1 to 10 passes, a stored count outside them stands at the nearer end while the status line shows the
// stored number until the trackbar next speaks; moving the trackbar or clicking a check box marks the
// sheet changed. Every apply of the sheet (OK or Apply) writes all four options and runs both shell
// integration switches with the check boxes' states, with COM initialised for the thread around it; a
// switch that fails is told in a message box and ends that apply. Cancel writes nothing.
//
// The last shown pass count and the count of live pages are module-wide and unguarded: they belong to
// the user-interface thread that shows the sheets, and open sheets share them.
#pragma once

#include "platform/com/com_object.h"
#include "platform/shell/shell_extension.h"

namespace emberbox::settings {

// The page's dialog template and the numbers of its controls.
inline constexpr WORD kOptionsPageTemplate = 2000;
inline constexpr int kPassesTrackbarId = 1002;
inline constexpr int kPassesStatusId = 1003;
inline constexpr int kShowIndicatorId = 1004;
inline constexpr int kInsertContextId = 1050;
inline constexpr int kInsertSendToId = 1051;
inline constexpr int kAutoEmptyId = 1060;  // the line that tells whether the bin empties itself

class TEmberboxProp : public platform::Implements<platform::TComObject, IShellPropSheetExt, IShellExtInit> {
 public:
  // IShellPropSheetExt. AddPages makes the page and hands it to `add_page` (destroying it again when
  // refused); S_OK also when the page could not be made. ReplacePage: E_NOTIMPL.
  HRESULT AddPages(LPFNADDPROPSHEETPAGE add_page, LPARAM lparam) override;
  HRESULT ReplacePage(UINT page_id, LPFNADDPROPSHEETPAGE replace_with, LPARAM lparam) override;
  // IShellExtInit: keeps nothing; S_OK.
  HRESULT Initialize(LPCITEMIDLIST folder, IDataObject* data, HKEY prog_id) override;
};

}  // namespace emberbox::settings
