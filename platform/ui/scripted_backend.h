// The scripted backend, for tests: answers questions from a script and records everything shown, in
// order, so a test can check every caption, text, value and progress position a person would have
// seen.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/backend.h"

namespace emberbox::platform::ui {

class ScriptedBackend : public Backend {
 public:
  struct Event {
    std::string kind;     // message, detail (a message box's, just before it), show, hide, modal, caption, min,
                          // max, position, checked, visible, enabled, repaint, bounds, items, selection,
                          // style (a list view's: number = its count or style), popup (a menu shown),
                          // cursor, messages (pending messages handled), focus (a control given it)
    std::string form;     // the form's name; for a message box its caption
    std::string control;  // the control's name (the form's own for its caption)
    std::string text;     // a caption or a message box's text
    int number = 0;       // a value, a position, or a message box's MB_* type
  };

  // The next question is answered with `answer` (IDYES, IDNO... for a message box; a modal result for
  // a form). When the script has run out, a message box gets its default answer and a form mrCancel.
  void Answer(int answer);
  // The next modal form is handed to `action`, which may set its controls, click its buttons or set
  // its modal result; without a result the form is cancelled.
  void AnswerForm(std::function<void(Form&)> action);
  // The next message box is handed to `asked` while it is shown (tests act in the middle of a
  // question); its result is the answer, 0 the box's default.
  void AnswerMessage(std::function<int(const MessageBoxRequest&)> asked);
  // The next pop-up menu shown chooses its item called `name` (empty: none; a disabled item is not
  // chosen), highlighting it first as a person does. When these have run out, menus are closed
  // without a choice.
  void ChooseMenuItem(std::string name) { menu_choices_.push_back(std::move(name)); }
  // Calls `hook` each time pending messages are handled (tests use it to act in the middle of a run).
  void OnProcessMessages(std::function<void()> hook) { on_messages_ = std::move(hook); }

  const std::vector<Event>& events() const { return events_; }
  // The events of one kind, optionally of one control.
  std::vector<Event> Events(std::string_view kind, std::string_view control = {}) const;
  // The positions a control was set to, in order.
  std::vector<int> Positions(std::string_view control) const;
  // The captions a control showed, in order.
  std::vector<std::string> Captions(std::string_view control) const;
  void Clear() { events_.clear(); }

  int MessageBox(const MessageBoxRequest& request) override;
  void FormShown(Form& form) override;
  void FormHidden(Form& form) override;
  void RunModal(Form& form) override;
  void ControlChanged(Control& control, Property property) override;
  void ProcessMessages() override;
  void SetCursor(Cursor cursor) override;
  void FocusControl(Control& control) override;
  Control* TrackPopupMenu(Control& menu, int x, int y) override;

 private:
  struct Step {
    int answer = 0;
    std::function<void(Form&)> action;
    std::function<int(const MessageBoxRequest&)> asked;
  };
  void Record(std::string kind, std::string form, std::string control, std::string text, int number);
  void RecordState(Control& control);

  std::deque<Step> script_;
  std::deque<std::string> menu_choices_;
  std::vector<Event> events_;
  std::function<void()> on_messages_;
};

}  // namespace emberbox::platform::ui
