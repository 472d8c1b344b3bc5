// TView: the bin's view window inside a browser window. One list view, LVShred, shows every binned item
// of every drive (name, original location, date deleted, type, size), sorted by name; the form keeps
// the selection counters behind the browser's status bar, rebuilds the browser's merged menus on every
// selection change, and carries the view's commands: the pop-up menu PM, the Views drop-down PMView
// and the commands the browser sends its window.
//
// The pop-up menus PM and PMView are menu item controls; an item captioned "-" is a separator.
//
// The form is drawn inside its window, a child window of the browser's window (CreateChildWindow)
// whose procedure is WndProc: WM_COMMAND, WM_NOTIFY, WM_INITMENUPOPUP and WM_MENUSELECT are routed to
// the commands until the form is closing (deactivated or closed, never undone); WM_SETTINGCHANGE
// refills the list; WM_CLOSE closes. When the form is activated (the focus enters it, or its window
// gets WM_SETFOCUS) FormActivate tells the browser the view is active and gives LVShred the focus.
// While the Views drop-down (PMView) is open, the hint of the item highlighted shows in the browser's
// status bar.
//
// Made and freed only by its view object (TEmberboxView), whose form it is; it holds a reference to the
// view object and to the browser for its life. Used on the browser window's thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/shell/shell_view.h"
#include "platform/ui/control.h"
#include "restore/drag_interface.h"
#include "restore/list_drag_state.h"
#include "store/shred_item.h"
#include "view/bin_rows.h"
#include "view/view_commands.h"

namespace emberbox::view {

class TEmberboxView;

class TView : public platform::ui::Form, private restore::TDragOwner {
 public:
  // The form of `view`, hosted in a new child window of `parent`, hidden; the browser's references
  // are taken. The window is null (Handle()) when `parent` is no window of this process.
  TView(TEmberboxView* view, IShellBrowser* browser, HWND parent);
  ~TView() override;

  HWND Handle() const { return window_; }

  platform::ui::ListView& LVShred;
  platform::ui::Control &PM, &PMView, &Timer1;
  platform::ui::Control &Largeicons1, &smallicons1, &list1, &report1, &Shred1, &EmptyEmberbox1, &Restore1,
      &Properties1;
  platform::ui::Control &L1, &S1, &L2, &R2;

  // The record a list item carries.
  static store::TShredItem ItemOf(const platform::ui::ListItem& item);
  // A listed file's bytes, read from the stored file when the list was filled (the record keeps only
  // their low 32 bits); -1 for a folder.
  static std::int64_t BytesOf(const platform::ui::ListItem& item);
  // The selected items as rows (item_properties.h describes them), in list order.
  std::vector<BinRow> SelectedRows() const;

  // Refills LVShred with the bin's listed items, the records its folder's enumerator would hand out
  // (enum_shred.h), then rebuilds the menus and rewrites the status texts.
  void FillList();

  ViewStyle Style() const;
  // Sets the list style (and nothing else).
  void SetStyle(ViewStyle style);

  // Handlers of the form and its components.
  void FormActivate();
  void FormClose() { closing_ = true; }
  bool Closing() const { return closing_; }
  void LVShredSelectItem(const platform::ui::ListItem* item, bool selected);
  void LVShredDblClick();
  void LVShredResize();
  void StyleMenuClick(platform::ui::Control& item, ViewStyle style);  // Largeicons1Click ... report1Click
  void Shred1Click();
  void EmptyEmberbox1Click();
  void Restore1Click();
  void Properties1Click();
  void PMPopup();
  void Timer1Timer();
  // The list's mouse handlers: a left press on an item arms a drag of the selected items out of the
  // list, a move of a few pixels starts it (list_drag_state.h), a release disarms.
  void LVShredMouseDown(const platform::ui::MouseEvent& event);
  void LVShredMouseMove(const platform::ui::MouseEvent& event);
  void LVShredMouseUp(const platform::ui::MouseEvent& event);

  // The browser's commands (view_dispatch.cc).
  void HandleCommand(WPARAM wparam);
  void HandleNotify(WPARAM wparam, NMHDR* header);
  void ShowMenuHelp(unsigned item_id);
  void SettingChanged();

  LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam);

  // The browser's toolbar window, kept when the view merges its buttons.
  HWND toolbar_window = nullptr;

  // The status counters.
  int sel_count() const { return sel_count_; }
  std::int64_t sel_bytes() const { return sel_bytes_; }
  int item_count() const { return item_count_; }
  std::int64_t total_bytes() const { return total_bytes_; }

 private:
  void WriteStatus();
  // Shows `hint` in the browser's status bar over its parts; empty: the parts again.
  void ShowHint(const std::string& hint);
  // What a drag out of the list asks of its window.
  std::vector<store::TShredItem> SelectedShredItems() override;
  void StartTidyTimer() override;
  std::vector<std::string> StoredPaths(bool selected_only) const;

  IShellBrowser* browser_;
  TEmberboxView* view_;
  HWND window_ = nullptr;
  int sel_count_ = 0;
  std::int64_t sel_bytes_ = 0;
  int item_count_ = 0;
  std::int64_t total_bytes_ = 0;
  bool closing_ = false;
  bool destroying_ = false;
  restore::TDragInterface drag_{*this};
  restore::ListDragState drag_state_;
};

// What the properties command (Properties1Click, a double click, merged commands 12 and 19) shows
// for the form's selection; installed by the layer that has the properties window. None installed:
// the command does nothing.
using PropertiesCommand = void (*)(TView& form);
void SetPropertiesCommand(PropertiesCommand command);

}  // namespace emberbox::view
