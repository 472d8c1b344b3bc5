// The toolbar of a browser window as the common controls' toolbar a hosted folder view talks to: a
// child window of the browser (windows.h) answering the toolbar messages (shell_view.h) over real Qt
// tool buttons. TB_ADDBITMAP hands out image bases for the common controls' standard and view
// bitmaps, drawn as the style's and the icon theme's pictures; TB_ADDBUTTONSA adds buttons (and
// separators) after the browser's own, which TB_BUTTONCOUNT, TB_DELETEBUTTON, TB_CHECKBUTTON,
// TB_ISBUTTONCHECKED and TB_GETRECT (in the toolbar window's coordinates) see; TB_GETEXTENDEDSTYLE
// tells the toolbar's kind.
//
// Two kinds: the classic toolbar draws no drop-down arrows; the newer one (TBSTYLE_EX_DRAWDDARROWS)
// draws the Views button (1021) with an arrow and, as the shell's newer toolbar does, hands the view
// its Properties (12) and Views commands as 1008 and 1009. A click sends WM_COMMAND with the command
// to the target window (the view's), the arrow WM_NOTIFY TBN_DROPDOWN (NMTOOLBARA, iItem the button's
// id), and a tooltip asks the target with WM_NOTIFY TTN_NEEDTEXTA (idFrom the button's id).
#pragma once

#include <QIcon>
#include <string>
#include <vector>

#include "platform/shell/shell_view.h"

class QAction;
class QToolBar;
class QToolButton;

namespace emberbox::explorer {

enum class ToolbarKind { kClassic, kViews };

// The commands the newer toolbar hands the view for Properties and Views.
inline constexpr int kNewPropertiesCommand = 1008, kNewViewsCommand = 1009;
inline constexpr int kViewsButton = 1021, kPropertiesButton = 12;

class BrowserToolbar {
 public:
  BrowserToolbar(QToolBar& bar, HWND parent, ToolbarKind kind);
  ~BrowserToolbar();
  BrowserToolbar(const BrowserToolbar&) = delete;
  BrowserToolbar& operator=(const BrowserToolbar&) = delete;

  HWND handle() const { return handle_; }
  ToolbarKind kind() const { return kind_; }
  // Where clicks, arrows and tooltip requests go (the view's window); null for nowhere.
  void SetTarget(HWND target) { target_ = target; }
  // Takes every added button and image off again (a view went).
  void Clear();

  // The tool button of command `id`; null when there is none.
  QToolButton* ButtonOf(int id) const;
  // The drop-down arrow of command `id` on the newer toolbar; null when it has none.
  QToolButton* ArrowOf(int id) const;
  // Asks the target for the tooltip of button `id` (empty when it gives none).
  std::string TooltipOf(int id) const;
  // As a person's click on the button or its arrow.
  void Click(int id);
  void ClickArrow(int id);

 private:
  struct Button {
    TBBUTTON data{};
    QAction* action = nullptr;  // the button's, or the separator's
    QAction* arrow = nullptr;   // the drop-down arrow's, newer toolbar only
  };
  enum class Bitmap { kStandard, kView };

  LRESULT Message(UINT message, WPARAM wparam, LPARAM lparam);
  void Add(const TBBUTTON& button);
  void Remove(size_t index);
  Button* Find(int id);
  const Button* Find(int id) const;
  QIcon ImageOf(int index) const;

  QToolBar& bar_;
  ToolbarKind kind_;
  HWND handle_ = nullptr;
  HWND target_ = nullptr;
  DWORD extended_style_ = 0;
  std::vector<std::pair<Bitmap, int>> images_;
  std::vector<Button> buttons_;
  QAction* first_added_ = nullptr;  // a separator between the browser's own buttons and the added
};

}  // namespace emberbox::explorer
