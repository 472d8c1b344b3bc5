// TView's handling of the browser's commands and notifications: the merged menu items and toolbar
// buttons (WM_COMMAND), the toolbar's drop-down and tooltips (WM_NOTIFY) and the status help of
// merged menu items (WM_MENUSELECT).
#include <algorithm>
#include <cstring>

#include "platform/com/utf_conversion.h"
#include "view/about_form.h"
#include "view/emberbox_view.h"
#include "view/view_form.h"
#include "view/view_help.h"

namespace emberbox::view {

// The id is translated according to whether the newer toolbar is in use, then mapped to its
// action; unknown ids do nothing.
void TView::HandleCommand(WPARAM wparam) {
  const unsigned command = TranslateCommand(static_cast<unsigned long>(wparam), view_->NewToolbar());
  // Every style change also updates the toolbar's view buttons.
  auto style = [this](ViewStyle next) {
    SetStyle(next);
    view_->UpdateViewButtons();
  };
  switch (ActionOf(command)) {
    case ViewAction::kStyleIcon: style(ViewStyle::kIcon); break;
    case ViewAction::kStyleSmallIcon: style(ViewStyle::kSmallIcon); break;
    case ViewAction::kStyleList: style(ViewStyle::kList); break;
    case ViewAction::kStyleReport: style(ViewStyle::kReport); break;
    // Steps from the list's current style: kReport gives kIcon.
    case ViewAction::kNextStyle: style(NextStyle(Style())); break;
    case ViewAction::kShredSelected: Shred1Click(); break;
    case ViewAction::kShredAll: EmptyEmberbox1Click(); break;
    case ViewAction::kProperties: Properties1Click(); break;
    case ViewAction::kRestore: Restore1Click(); break;
    case ViewAction::kSelectAll:
      for (int i = 0; i < LVShred.item_count(); ++i) LVShred.SetSelected(i, true);
      break;
    case ViewAction::kInvertSelection:
      // Each item's current flag is read just before it is set to the opposite.
      for (int i = 0; i < LVShred.item_count(); ++i) LVShred.SetSelected(i, !LVShred.items()[static_cast<size_t>(i)].selected);
      break;
    case ViewAction::kHelp: ShowHelp(window_); break;
    case ViewAction::kAbout: ShowAboutBox(); break;
    case ViewAction::kNone: break;
  }
}

void TView::HandleNotify(WPARAM, NMHDR* header) {
  // A null header is ignored.
  if (!header) return;
  if (header->code == TBN_DROPDOWN) {
    // The Views button's drop-down, under the button, with the current style marked.
    const auto* toolbar = reinterpret_cast<const NMTOOLBARA*>(header);
    RECT place{};
    // Without a toolbar window, place stays all zeros.
    if (toolbar_window) SendMessageA(toolbar_window, TB_GETRECT, static_cast<WPARAM>(toolbar->iItem), reinterpret_cast<LPARAM>(&place));
    platform::ui::Control* const marks[] = {&L1, &S1, &L2, &R2};
    // The marks stand in ViewStyle order, so the current style's index picks the one checked:
    // kList (2) checks L2.
    for (platform::ui::Control* mark : marks) mark->SetChecked(mark == marks[static_cast<int>(Style())]);
    PMView.Popup(place.left, place.bottom);
  } else if (header->code == TTN_NEEDTEXTA) {
    auto* tip = reinterpret_cast<TOOLTIPTEXTA*>(header);
    const std::string_view text = TooltipText(static_cast<unsigned>(header->idFrom));
    // A command without a tooltip leaves the tip's text untouched.
    if (text.empty()) return;
    // At most the buffer's size minus one byte is copied, and the text is then terminated, so a
    // longer tooltip is cut short.
    const size_t length = std::min(text.size(), sizeof tip->szText - 1);
    std::memcpy(tip->szText, text.data(), length);
    tip->szText[length] = '\0';
  }
}

void TView::ShowMenuHelp(unsigned item_id) {
  const std::string_view text = StatusHelpText(item_id);
  // Items without status help leave the status text as it is.
  if (text.empty()) return;
  // The help is UTF-8 and the browser takes UTF-16.
  const std::u16string wide = platform::Utf8ToWide(text);
  browser_->SetStatusTextSB(wide.c_str());
}

}  // namespace emberbox::view
