// The window library's model: a form is a tree of named controls with their captions, places and
// values, and the events they raise. It knows no toolkit: a backend (see backend.h) shows forms and is
// told of every change made to a shown form, so the same form is a terminal prompt, a recorded script
// or a real window.
//
// A form's controls are declared, not built by hand: the form is made from its layout (FormLayout, a
// table of ControlLayout rows), and code reaches the controls by their names. Controls are made by
// their form and live as long as it does. Forms are used on one thread.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace emberbox::platform::ui {

enum class ControlKind {
  kForm,
  kPanel,
  kGroupBox,  // a captioned frame around the controls that sit on it
  kImage,
  kLabel,
  kButton,
  kCheckBox,
  kSlider,
  kProgressBar,
  kListView,
  kPageControl,
  kTabSheet,
  kTimer,
  kPopupMenu,
  kMenuItem,
};
const char* ControlKindName(ControlKind kind);

struct Bounds {
  int left = 0, top = 0, width = 0, height = 0;
};

struct Font {
  int size = 8;  // points; 0 with a pixel height
  int pixel_height = 0;
  bool bold = false;
};

// What changed on a control, as a backend is told.
enum class Property {
  kCaption, kMin, kMax, kPosition, kChecked, kVisible, kEnabled, kRepaint, kPicture,
  kBounds,     // the control's (or a hosted form's) place
  kItems,      // a list view's items or columns (once per BeginUpdate/EndUpdate)
  kSelection,  // a list view's selection, changed by the program
  kViewStyle,  // a list view's style
};

// Modal results, as Win32 numbers them.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7;

// The properties a layout may set on a control besides its place and caption.
struct ControlProperties {
  Font font = {};
  bool auto_size = true;      // labels: the width follows the caption
  bool smooth = false;        // progress bars
  int bevel_width = 0;        // panels
  int modal_result = mrNone;  // buttons: what clicking one makes of a modal form
  bool is_default = false;    // buttons: taken by Enter
  bool is_cancel = false;     // buttons: taken by Escape
  // images: what they show, as an icon location ("module path,-N", see module_resources.h) or an icon
  // name of the system image list ("dialog-question"); a toolkit backend draws it
  const char* picture = "";
  int id = 0;  // the control's number in a dialog template (GetDlgItem); 0 for none
  int interval = 1000;          // timers: milliseconds between ticks while enabled
  bool radio_item = false;      // menu items: a round mark, one checked per group_index
  int group_index = 0;          // menu items
  const char* shortcut = "";    // menu items: the key shown beside the text ("Del")
  const char* hint = "";        // menu items: the help a status bar shows while the item is highlighted
  const char* popup_menu = "";  // the pop-up menu (by name) a right click on the control opens
  bool multi_select = false;    // list views
  bool sort_by_caption = false; // list views: items stand in the order of their captions
  bool centred = false;         // labels: the caption is centred in the label's width
  int line_step = 1;            // sliders: how far an arrow key moves the thumb (0: not at all)
  int page_step = 0;            // sliders: how far Page Up and Page Down move it; 0: a fifth of the
                                // range, at least 1, as a trackbar's own page size
};

// One control of a layout, with the controls that sit on it.
struct ControlLayout {
  ControlKind kind;
  const char* name;
  Bounds bounds;
  const char* caption = "";
  ControlProperties properties = {};
  std::span<const ControlLayout> children = {};
};

// A form's layout: its name, caption and client size, its controls in order, and its status words
// (see Form::status).
struct FormLayout {
  const char* name;
  const char* caption;
  int client_width = 0, client_height = 0;
  std::span<const ControlLayout> controls = {};
  const char* status = "";
};

class Form;

class Control : public ControlProperties {
 public:
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control();

  ControlKind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  Control* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Control>>& children() const { return children_; }

  // Adds a child control (named as the form names it) and returns it.
  Control* Add(ControlKind kind, std::string name, Bounds bounds, std::string caption = "");
  // The control called `name` in this subtree (this one included); null when there is none.
  Control* Find(std::string_view name);

  Bounds bounds;

  const std::string& caption() const { return caption_; }
  void SetCaption(std::string caption);
  int min() const { return min_; }
  int max() const { return max_; }
  int position() const { return position_; }
  void SetMin(int value);
  void SetMax(int value);
  // A progress bar or slider keeps its position within [min, max]. A page control's position is the
  // index of its active page; a person's choice of a page raises its OnChange (as Slide).
  void SetPosition(int value);
  bool checked() const { return checked_; }
  void SetChecked(bool value);
  bool visible() const { return visible_; }
  void SetVisible(bool value);
  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  const std::string& picture() const { return picture_; }
  void SetPicture(std::string picture);
  // Shows the control's current state at once, without waiting for the next paint.
  void Repaint();

  // Raised by Click (a person's click, or a backend answering for one).
  std::function<void(Control& sender)> OnClick;
  void Click();
  // A person moved a slider to `value`: its position is set, then OnChange raised. (SetPosition alone,
  // as a program sets it, raises nothing.)
  std::function<void(Control& sender)> OnChange;
  void Slide(int value);

  // Adds the controls of layout rows, each with the controls that sit on it.
  void AddLayout(std::span<const ControlLayout> rows);

  // Places the control (a hosted form: in its host window) and tells the backend.
  void SetBounds(Bounds value);

  // Pop-up menus: raises OnPopup (which sets the items' states), shows the menu's items (menu item
  // children, submenus nested) at screen point (x, y) through the backend, and clicks the item a
  // person chose. Returns that item; null when none was chosen or the backend shows no menus.
  std::function<void(Control& sender)> OnPopup;
  Control* Popup(int x, int y);
  // Pop-up menus: raised with the item a person highlights (its hint is what a status bar shows for
  // it), and with null once the menu has closed, before the item chosen is clicked; Highlight raises
  // it, as the backend does while it shows the menu.
  std::function<void(Control& menu, Control* item)> OnHighlight;
  void Highlight(Control* item);

  // Gives the control the keyboard focus, when its form is shown.
  void SetFocus();

  // Timers: raised every `interval` milliseconds while the timer is enabled and its form shown
  // (the backend runs the clock); Tick raises it once, as the clock does.
  std::function<void(Control& sender)> OnTimer;
  void Tick();

  // The form this control belongs to (itself for a form).
  Form* form();

 protected:
  Control(ControlKind kind, std::string name, Bounds bounds, std::string caption);
  void Changed(Property property);

 private:
  ControlKind kind_;
  std::string name_;
  std::string caption_;
  std::string picture_;
  Control* parent_ = nullptr;
  std::vector<std::unique_ptr<Control>> children_;
  int min_ = 0, max_ = 100, position_ = 0;
  bool checked_ = false, visible_ = true, enabled_ = true;
};

enum class ViewStyle { kIcon, kSmallIcon, kList, kReport };

struct ListColumn {
  std::string caption;
  int width = 50;
  bool align_right = false;
};

// One row of a list view: its caption (the first column), the texts of the further columns, its
// picture (an index of the system image list, image_list.h; -1 for none) and the owner's data. The
// texts are shown as they are: a path among them is given in the form a person knows (its host form,
// host_names.h), unlike a form's captions, which name paths in their Windows form.
struct ListItem {
  std::string caption;
  std::vector<std::string> sub_items;
  int image_index = -1;
  bool selected = false;
  std::shared_ptr<void> data;
};

enum class MouseButton { kLeft, kRight, kMiddle };
// A mouse event on a control, in the control's coordinates, with the buttons and keys held.
struct MouseEvent {
  MouseButton button = MouseButton::kLeft;
  bool left_down = false, shift = false, ctrl = false;
  int x = 0, y = 0;
};

// A list view (ControlKind::kListView): rows in one of four styles, with columns in report style.
// Items are addressed by index, which changes as items are added before them (sorted lists).
// Selecting or deselecting an item, by the program (SetSelected) or by a person (the backend calls
// SetSelected too), raises OnSelectItem once for each item whose selection changed.
class ListView : public Control {
 public:
  ViewStyle view_style() const { return view_style_; }
  void SetViewStyle(ViewStyle style);
  const std::vector<ListColumn>& columns() const { return columns_; }
  void SetColumns(std::vector<ListColumn> columns);

  const std::vector<ListItem>& items() const { return items_; }
  int item_count() const { return static_cast<int>(items_.size()); }
  // Adds an item at its place (by caption with sort_by_caption, compared as strcoll does, after the
  // items of the same caption; else at the end) and returns its index. Its selected flag is ignored:
  // new items are not selected. Between BeginUpdate and EndUpdate a sorted list takes its items in at
  // the end and puts them in order once, at the last EndUpdate (a fill of n items costs n log n, not
  // n squared); the index returned is then where the item stands until that EndUpdate.
  int AddItem(ListItem item);
  // Makes room for `count` items in all, so a fill of a known size does not move its items as it grows.
  void ReserveItems(size_t count) { items_.reserve(count); }
  // Deselects every selected item (raising OnSelectItem for each), then removes them all.
  void Clear();
  // Changes between the two are drawn once, at the end. Pairs nest.
  void BeginUpdate();
  void EndUpdate();

  void SetSelected(int index, bool selected);
  int selected_count() const;
  // The index of the first selected item at or after `from`; -1 when there is none.
  int NextSelected(int from = 0) const;

  // The item at (x, y) in the list's coordinates, as the backend draws it; -1 for none.
  int ItemAt(int x, int y);

  // A person's double click; raises OnDblClick. It comes in place of the double click's second press,
  // in the order a toolkit delivers them: press, release, double click, release (no MouseDown for
  // the second press).
  void DblClick();
  // A person's mouse button and moves; each raises its event.
  void MouseDown(const MouseEvent& event);
  void MouseMove(const MouseEvent& event);
  void MouseUp(const MouseEvent& event);
  // The list's size changed; raises OnResize.
  void Resized();

  std::function<void(ListView& sender, int index, bool selected)> OnSelectItem;
  std::function<void(ListView& sender)> OnDblClick;
  std::function<void(ListView& sender, const MouseEvent& event)> OnMouseDown, OnMouseMove, OnMouseUp;
  std::function<void(ListView& sender)> OnResize;

 private:
  friend class Control;
  ListView(std::string name, Bounds bounds, std::string caption);
  void ItemsChanged();

  ViewStyle view_style_ = ViewStyle::kList;
  std::vector<ListColumn> columns_;
  std::vector<ListItem> items_;
  void SortItems();

  int update_depth_ = 0;
  bool changed_in_update_ = false;
  bool unsorted_ = false;  // items added in an update wait at the end for its EndUpdate
};

// The list view a control is; throws std::logic_error for a control of another kind.
ListView& AsListView(Control& control);

// A top-level window: shown modeless (Show, Hide) or modal (ShowModal, which returns when a modal
// result is set: by a button with one, by Close, or by the backend answering). While a form is shown
// modal it is a window of the machine of the standard dialog class "#32770" (backend.h), titled with
// its caption, as a message box is while it asks.
class Form : public Control {
 public:
  // The form with the controls of `layout`.
  explicit Form(const FormLayout& layout);
  // A form that goes while shown modeless is hidden first, so no window is left drawing it.
  ~Form() override;

  bool showing() const { return showing_; }
  bool modal() const { return modal_; }
  int result() const { return result_; }

  void Show();
  void Hide();
  int ShowModal();
  // Raised by ShowModal: OnShow once the form counts as showing, before a person sees it; OnClose
  // when a modal result has ended the showing, before ShowModal returns it.
  std::function<void(Form& sender)> OnShow;
  std::function<void(Form& sender)> OnClose;
  // Raised when the form becomes the active one: the keyboard focus enters it from outside (a person
  // clicks or tabs into it, or its window is activated); the backend calls Activate.
  std::function<void(Form& sender)> OnActivate;
  void Activate();
  // Ends a modal showing with `result`.
  void SetModalResult(int result);
  void Close() { SetModalResult(mrCancel); }

  // A form hosted in another window: before Show, names the window (windows.h, of this process) the
  // form is drawn inside, as its child filling its bounds, instead of as a window of its own.
  void SetHostWindow(void* window) { host_window_ = window; }
  void* host_window() const { return host_window_; }

  // What the form shows, in words, for a backend with no window to draw it in (a terminal): text in
  // which "{Name}" stands for the state of the control called Name (a label's caption, a progress
  // bar's position and maximum), as "{PBTotal} files: {LCFile}". Empty when the caption says enough.
  const std::string& status() const { return status_; }

  // The control called `name`, which the form is known to have.
  Control& operator[](std::string_view name);

 private:
  friend class Control;
  std::string status_;
  void* host_window_ = nullptr;
  void* published_ = nullptr;  // the window of the machine that stands for the form while it is modal
  bool showing_ = false;
  bool modal_ = false;
  int result_ = mrNone;
};

}  // namespace emberbox::platform::ui
