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
enum class Property { kCaption, kMin, kMax, kPosition, kChecked, kVisible, kEnabled, kRepaint, kPicture };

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
  bool centred = false;  // labels: the caption is centred in the label's width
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

// A top-level window: shown modeless (Show, Hide) or modal (ShowModal, which returns when a modal
// result is set: by a button with one, by Close, or by the backend answering).
class Form : public Control {
 public:
  // The form with the controls of `layout`.
  explicit Form(const FormLayout& layout);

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
  // Ends a modal showing with `result`.
  void SetModalResult(int result);
  void Close() { SetModalResult(mrCancel); }

  // What the form shows, in words, for a backend with no window to draw it in (a terminal): text in
  // which "{Name}" stands for the state of the control called Name (a label's caption, a progress
  // bar's position and maximum), as "{PBTotal} files: {LCFile}". Empty when the caption says enough.
  const std::string& status() const { return status_; }

  // The control called `name`, which the form is known to have.
  Control& operator[](std::string_view name);

 private:
  friend class Control;
  std::string status_;
  bool showing_ = false;
  bool modal_ = false;
  int result_ = mrNone;
};

}  // namespace emberbox::platform::ui
