/*
 * Implements the control tree of control.h. Layouts become owned child controls. Each setter
 * stores its value and, through Changed, tells the current backend only when the control's root is
 * a showing form. List views hold back their notices and their sorting until the outermost
 * EndUpdate. Forms hand their showing to the backend: Show and Hide call it directly, while
 * ShowModal publishes a dialog-class window titled with the caption, lets the backend run the form
 * until a result is set, then destroys that window and raises OnClose.
 */
#include "platform/ui/control.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/ui/backend.h"
#include "platform/windows/windows.h"

namespace emberbox::platform::ui {

namespace {

// Adds the controls of a layout's rows to `parent`, each with the controls that sit on it.
void AddControls(Control& parent, std::span<const ControlLayout> rows) {
  // Each row's children are added to the control just made for that row, by recursion, so the tree
  // follows the layout's nesting to any depth.
  for (const ControlLayout& row : rows) {
    Control* control = parent.Add(row.kind, row.name, row.bounds, row.caption);
    // This copies only the ControlProperties part. The layout's picture is a C string, while the
    // picture shown is the separate picture_ string, so it is passed through SetPicture; an empty
    // picture is skipped.
    static_cast<ControlProperties&>(*control) = row.properties;
    if (row.properties.picture) control->SetPicture(row.properties.picture);
    AddControls(*control, row.children);
  }
}

}  // namespace

// Every enumerator returns inside the switch; the trailing return only serves a value outside the
// enumeration.
const char* ControlKindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kForm: return "form";
    case ControlKind::kPanel: return "panel";
    case ControlKind::kGroupBox: return "group box";
    case ControlKind::kImage: return "image";
    case ControlKind::kLabel: return "label";
    case ControlKind::kButton: return "button";
    case ControlKind::kCheckBox: return "check box";
    case ControlKind::kSlider: return "slider";
    case ControlKind::kProgressBar: return "progress bar";
    case ControlKind::kListView: return "list view";
    case ControlKind::kPageControl: return "page control";
    case ControlKind::kTabSheet: return "tab sheet";
    case ControlKind::kTimer: return "timer";
    case ControlKind::kPopupMenu: return "pop-up menu";
    case ControlKind::kMenuItem: return "menu item";
  }
  return "control";
}

Control::Control(ControlKind kind, std::string name, Bounds bounds, std::string caption)
    : bounds(bounds), kind_(kind), name_(std::move(name)), caption_(std::move(caption)) {}

Control::~Control() = default;

Control* Control::Add(ControlKind kind, std::string name, Bounds bounds, std::string caption) {
  // A list view is made as a ListView so that AsListView's static_cast holds; every other kind is
  // a plain Control. children_ owns the child, so it lives as long as its parent.
  std::unique_ptr<Control> child(kind == ControlKind::kListView
                                     ? new ListView(std::move(name), bounds, std::move(caption))
                                     : new Control(kind, std::move(name), bounds, std::move(caption)));
  child->parent_ = this;
  children_.push_back(std::move(child));
  return children_.back().get();
}

Control* Control::Find(std::string_view name) {
  // The search is depth first and pre-order: this control, then each child's subtree in the order
  // added. When names repeat, the first one met wins.
  if (name_ == name) return this;
  for (auto& child : children_) {
    if (Control* found = child->Find(name)) return found;
  }
  return nullptr;
}

Form* Control::form() {
  Control* top = this;
  while (top->parent_) top = top->parent_;
  // A tree whose root is not a form has no form, so changes made to it reach no backend.
  return top->kind_ == ControlKind::kForm ? static_cast<Form*>(top) : nullptr;
}

void Control::Changed(Property property) {
  Form* owner = form();
  // A change to a form that is not showing is only stored; no backend is told.
  if (owner && owner->showing()) CurrentBackend().ControlChanged(*this, property);
}

void Control::SetCaption(std::string caption) {
  // An unchanged caption raises nothing, as with the other setters that compare first.
  if (caption == caption_) return;
  caption_ = std::move(caption);
  // A form shown modal is found by its title.
  if (kind_ == ControlKind::kForm && static_cast<Form*>(this)->published_) {
    SetWindowTitle(static_cast<HWND>(static_cast<Form*>(this)->published_), caption_);
  }
  Changed(Property::kCaption);
}

void Control::SetMin(int value) {
  min_ = value;
  // Keeps min <= max by moving the other bound. With max 100, SetMin(150) makes min, max and the
  // position all 150.
  if (max_ < min_) max_ = min_;
  position_ = std::clamp(position_, min_, max_);
  Changed(Property::kMin);
}

void Control::SetMax(int value) {
  max_ = value;
  if (min_ > max_) min_ = max_;
  position_ = std::clamp(position_, min_, max_);
  Changed(Property::kMax);
}

void Control::SetPosition(int value) {
  // The clamp applies whatever the kind. With a range of 0..100, SetPosition(120) stores 100, and
  // a page control's page index is clamped the same way.
  position_ = std::clamp(value, min_, max_);
  Changed(Property::kPosition);
}

void Control::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  Changed(Property::kChecked);
}

void Control::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  Changed(Property::kVisible);
}

void Control::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  Changed(Property::kEnabled);
}

void Control::SetPicture(std::string picture) {
  if (picture == picture_) return;
  picture_ = std::move(picture);
  Changed(Property::kPicture);
}

void Control::Repaint() { Changed(Property::kRepaint); }

void Control::Slide(int value) {
  // A disabled control ignores the move entirely. The position is set before OnChange, so the
  // handler reads the new, clamped value.
  if (!enabled_) return;
  SetPosition(value);
  if (OnChange) OnChange(*this);
}

void Control::AddLayout(std::span<const ControlLayout> rows) { AddControls(*this, rows); }

void Control::SetBounds(Bounds value) {
  bounds = value;
  Changed(Property::kBounds);
}

Control* Control::Popup(int x, int y) {
  // OnPopup runs before the backend shows the menu, so the item states it sets are the ones shown.
  // The highlight is cleared before the chosen item's Click, which itself does nothing for a
  // disabled item.
  if (OnPopup) OnPopup(*this);
  Control* chosen = CurrentBackend().TrackPopupMenu(*this, x, y);
  Highlight(nullptr);  // the menu has closed: a hint it showed goes
  if (chosen) chosen->Click();
  return chosen;
}

void Control::Highlight(Control* item) {
  if (OnHighlight) OnHighlight(*this, item);
}

void Control::SetFocus() {
  Form* owner = form();
  if (owner && owner->showing()) CurrentBackend().FocusControl(*this);
}

void Control::Tick() {
  // A tick of a disabled timer is dropped.
  if (enabled_ && OnTimer) OnTimer(*this);
}

ListView::ListView(std::string name, Bounds bounds, std::string caption)
    : Control(ControlKind::kListView, std::move(name), bounds, std::move(caption)) {}

ListView& AsListView(Control& control) {
  if (control.kind() != ControlKind::kListView) throw std::logic_error(control.name() + " is no list view");
  return static_cast<ListView&>(control);
}

void ListView::ItemsChanged() {
  // Inside an update only a flag is set; the outermost EndUpdate then sends a single kItems
  // notice.
  if (update_depth_ > 0) {
    changed_in_update_ = true;
  } else {
    Changed(Property::kItems);
  }
}

void ListView::SetViewStyle(ViewStyle style) {
  if (style == view_style_) return;
  view_style_ = style;
  Changed(Property::kViewStyle);
}

void ListView::SetColumns(std::vector<ListColumn> columns) {
  columns_ = std::move(columns);
  ItemsChanged();
}

int ListView::AddItem(ListItem item) {
  item.selected = false;
  auto place = items_.end();
  // In an update a sorted list appends and marks itself unsorted, so the index returned is the old
  // size, valid only until the last EndUpdate.
  if (sort_by_caption && update_depth_ > 0) {
    unsorted_ = true;
  } else if (sort_by_caption) {
    // upper_bound places the item after those with an equal caption. With captions a, b, b, adding
    // b returns 3.
    place = std::upper_bound(items_.begin(), items_.end(), item, [](const ListItem& a, const ListItem& b) {
      return std::strcoll(a.caption.c_str(), b.caption.c_str()) < 0;
    });
  }
  const int index = static_cast<int>(place - items_.begin());
  items_.insert(place, std::move(item));
  ItemsChanged();
  return index;
}

void ListView::Clear() {
  BeginUpdate();
  // Deselecting inside the update still raises OnSelectItem for each selected item, but the
  // selection and item notices go out together as one kItems at EndUpdate.
  for (int i = 0; i < item_count(); ++i) SetSelected(i, false);
  items_.clear();
  ItemsChanged();
  EndUpdate();
}

void ListView::BeginUpdate() { ++update_depth_; }

void ListView::SortItems() {
  if (!unsorted_) return;
  unsorted_ = false;
  // Each caption's collation key is made once; a stable sort keeps equal captions in the order they
  // came, as adding them one by one does.
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(items_.size());
  for (size_t i = 0; i < items_.size(); ++i) {
    const char* caption = items_[i].caption.c_str();
    // strxfrm with a null buffer and size 0 returns the key's length. The string holds that many
    // characters plus its terminator, hence the size + 1 passed next.
    std::string key(std::strxfrm(nullptr, caption, 0), '\0');
    std::strxfrm(key.data(), caption, key.size() + 1);
    keys.emplace_back(std::move(key), i);
  }
  // Comparing transformed keys byte by byte orders them as strcoll orders the captions.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ListItem> sorted;
  sorted.reserve(items_.size());
  // Items are moved out by their original index; the moved-from elements left in items_ are
  // dropped by the assignment.
  for (const auto& key : keys) sorted.push_back(std::move(items_[key.second]));
  items_ = std::move(sorted);
}

void ListView::EndUpdate() {
  // An EndUpdate with no open BeginUpdate is ignored, and inner ones only decrement. Sorting comes
  // before the notice, so the backend is told of items already in order.
  if (update_depth_ == 0 || --update_depth_ > 0) return;
  SortItems();
  if (changed_in_update_) {
    changed_in_update_ = false;
    Changed(Property::kItems);
  }
}

void ListView::SetSelected(int index, bool selected) {
  // An index out of range, or a flag that already has the value, changes nothing and raises
  // nothing.
  if (index < 0 || index >= item_count() || items_[index].selected == selected) return;
  items_[index].selected = selected;
  if (update_depth_ == 0) Changed(Property::kSelection);
  else changed_in_update_ = true;
  // OnSelectItem is raised even inside an update, once for each item whose flag flipped.
  if (OnSelectItem) OnSelectItem(*this, index, selected);
}

int ListView::selected_count() const {
  return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const ListItem& i) { return i.selected; }));
}

int ListView::NextSelected(int from) const {
  // A negative `from` starts the search at 0.
  for (int i = std::max(from, 0); i < item_count(); ++i) {
    if (items_[i].selected) return i;
  }
  return -1;
}

int ListView::ItemAt(int x, int y) { return CurrentBackend().ListItemAt(*this, x, y); }

void ListView::DblClick() {
  if (OnDblClick) OnDblClick(*this);
}
void ListView::MouseDown(const MouseEvent& event) {
  if (OnMouseDown) OnMouseDown(*this, event);
}
void ListView::MouseMove(const MouseEvent& event) {
  if (OnMouseMove) OnMouseMove(*this, event);
}
void ListView::MouseUp(const MouseEvent& event) {
  if (OnMouseUp) OnMouseUp(*this, event);
}
void ListView::Resized() {
  if (OnResize) OnResize(*this);
}

void Control::Click() {
  if (!enabled_) return;
  if (OnClick) OnClick(*this);
  // OnClick runs first. Then a button with a modal result stores that result on its form, and
  // ShowModal returns once the backend sees it.
  if (kind_ == ControlKind::kButton && modal_result != mrNone) {
    if (Form* owner = form()) owner->SetModalResult(modal_result);
  }
}

Form::Form(const FormLayout& layout)
    : Control(ControlKind::kForm, layout.name, Bounds{0, 0, layout.client_width, layout.client_height}, layout.caption),
      status_(layout.status) {
  // The form's bounds start at (0, 0) with the layout's client size, and its controls are built
  // from the layout at once.
  AddControls(*this, layout.controls);
}

Form::~Form() {
  // A modal form is not hidden here, because ShowModal clears showing_ itself before it returns.
  if (showing_ && !modal_) Hide();
}

void Form::Show() {
  if (showing_) return;
  showing_ = true;
  modal_ = false;
  CurrentBackend().FormShown(*this);
}

void Form::Hide() {
  if (!showing_) return;
  CurrentBackend().FormHidden(*this);
  showing_ = false;
}

void Form::Activate() {
  if (OnActivate) OnActivate(*this);
}

int Form::ShowModal() {
  // State is set before OnShow, so the handler sees showing() and modal() true. Resetting result_
  // keeps a result left from an earlier showing from ending this one at once.
  showing_ = true;
  modal_ = true;
  result_ = mrNone;
  if (OnShow) OnShow(*this);
  // Publishing after OnShow means a caption set in OnShow already titles the window; SetCaption
  // keeps the title current after that.
  published_ = PublishDialog(caption());
  CurrentBackend().RunModal(*this);
  // The machine window goes before OnClose and before showing_ is cleared.
  if (published_) DestroyWindow(static_cast<HWND>(published_));
  published_ = nullptr;
  if (result_ == mrNone) result_ = mrCancel;  // a backend that could not ask cancels
  if (OnClose) OnClose(*this);
  showing_ = false;
  modal_ = false;
  return result_;
}

void Form::SetModalResult(int result) { result_ = result; }

Control& Form::operator[](std::string_view name) {
  Control* control = Find(name);
  // A name the form lacks throws, unlike Find, which returns null.
  if (!control) throw std::logic_error("form " + this->name() + " has no control " + std::string(name));
  return *control;
}

}  // namespace emberbox::platform::ui
