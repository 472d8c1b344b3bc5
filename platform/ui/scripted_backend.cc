/*
 * A test backend that plays back a queue of scripted answers and appends every visible change to
 * an event log. Answer, AnswerForm and AnswerMessage share one queue of steps, used in order by
 * whichever of MessageBox or RunModal asks next, so a test must queue them in the order the
 * questions come. Menu choices have a queue of their own. Events, Positions and Captions filter
 * the log that Record appends to; Clear empties the log but leaves both queues.
 */
#include "platform/ui/scripted_backend.h"

namespace emberbox::platform::ui {

// Each step fills one of its three members; the other two stay empty.
void ScriptedBackend::Answer(int answer) { script_.push_back(Step{answer, {}, {}}); }

void ScriptedBackend::AnswerForm(std::function<void(Form&)> action) { script_.push_back(Step{0, std::move(action), {}}); }

void ScriptedBackend::AnswerMessage(std::function<int(const MessageBoxRequest&)> asked) {
  script_.push_back(Step{0, {}, std::move(asked)});
}

std::vector<ScriptedBackend::Event> ScriptedBackend::Events(std::string_view kind, std::string_view control) const {
  std::vector<Event> out;
  for (const Event& e : events_) {
    // An empty control name matches every control, so Events("caption") lists every caption of
    // every control.
    if (e.kind == kind && (control.empty() || e.control == control)) out.push_back(e);
  }
  return out;
}

std::vector<int> ScriptedBackend::Positions(std::string_view control) const {
  std::vector<int> out;
  for (const Event& e : Events("position", control)) out.push_back(e.number);
  return out;
}

std::vector<std::string> ScriptedBackend::Captions(std::string_view control) const {
  std::vector<std::string> out;
  for (const Event& e : Events("caption", control)) out.push_back(e.text);
  return out;
}

void ScriptedBackend::Record(std::string kind, std::string form, std::string control, std::string text, int number) {
  events_.push_back(Event{std::move(kind), std::move(form), std::move(control), std::move(text), number});
}

int ScriptedBackend::MessageBox(const MessageBoxRequest& request) {
  // The detail is recorded before the text, so a test sees the detail event first.
  if (!request.detail.empty()) Record("detail", request.caption, "", request.detail, 0);
  Record("message", request.caption, "", request.text, static_cast<int>(request.type));
  if (script_.empty()) return request.default_answer;
  // A message box takes the next step whatever its kind: a step queued by AnswerForm is used up
  // here with answer 0, which gives the default.
  Step step = std::move(script_.front());
  script_.pop_front();
  if (step.asked) step.answer = step.asked(request);
  // An answer of 0, whether from Answer(0), an AnswerForm step or an `asked` that returns 0, gives
  // the box's default answer.
  return step.answer ? step.answer : request.default_answer;
}

// What a newly shown form shows: every control's caption and value, top down.
void ScriptedBackend::RecordState(Control& control) {
  Form* form = control.form();
  // A control without a form is recorded under an empty form name.
  std::string form_name = form ? form->name() : "";
  if (!control.caption().empty()) Record("caption", form_name, control.name(), control.caption(), 0);
  if (control.kind() == ControlKind::kProgressBar || control.kind() == ControlKind::kSlider) {
    Record("max", form_name, control.name(), "", control.max());
    Record("position", form_name, control.name(), "", control.position());
  }
  if (control.kind() == ControlKind::kCheckBox) Record("checked", form_name, control.name(), "", control.checked());
  // Depth-first: a parent's events come before its children's, in child order.
  for (auto& child : control.children()) RecordState(*child);
}

void ScriptedBackend::FormShown(Form& form) {
  Record("show", form.name(), form.name(), form.caption(), 0);
  RecordState(form);
}

void ScriptedBackend::FormHidden(Form& form) { Record("hide", form.name(), form.name(), "", 0); }

void ScriptedBackend::RunModal(Form& form) {
  // A modal form is recorded as "modal", not "show", followed by its full state, as FormShown
  // records a shown form.
  Record("modal", form.name(), form.name(), form.caption(), 0);
  RecordState(form);
  if (script_.empty()) {
    form.SetModalResult(mrCancel);
  } else {
    Step step = std::move(script_.front());
    script_.pop_front();
    // The action may click a button that sets the result; an answer from Answer then overrides it,
    // and a step queued by AnswerMessage leaves the form alone.
    if (step.action) step.action(form);
    if (step.answer) form.SetModalResult(step.answer);
    // A form still at mrNone after the step (no action, no answer, no button clicked) is
    // cancelled.
    if (form.result() == mrNone) form.SetModalResult(mrCancel);
  }
  // The closing hide event carries the modal result in its number.
  Record("hide", form.name(), form.name(), "", form.result());
}

void ScriptedBackend::ControlChanged(Control& control, Property property) {
  Form* form = control.form();
  std::string form_name = form ? form->name() : "";
  switch (property) {
    case Property::kCaption: Record("caption", form_name, control.name(), control.caption(), 0); break;
    case Property::kMin: Record("min", form_name, control.name(), "", control.min()); break;
    case Property::kMax: Record("max", form_name, control.name(), "", control.max()); break;
    case Property::kPosition: Record("position", form_name, control.name(), "", control.position()); break;
    case Property::kChecked: Record("checked", form_name, control.name(), "", control.checked()); break;
    case Property::kVisible: Record("visible", form_name, control.name(), "", control.visible()); break;
    case Property::kEnabled: Record("enabled", form_name, control.name(), "", control.enabled()); break;
    case Property::kRepaint: Record("repaint", form_name, control.name(), control.caption(), 0); break;
    case Property::kPicture: Record("picture", form_name, control.name(), control.picture(), 0); break;
    // Only the width of the bounds is recorded.
    case Property::kBounds: Record("bounds", form_name, control.name(), "", control.bounds.width); break;
    case Property::kItems:
      // Controls other than list views record 0 for items, selection and style.
      Record("items", form_name, control.name(), "", control.kind() == ControlKind::kListView ? AsListView(control).item_count() : 0);
      break;
    case Property::kSelection:
      Record("selection", form_name, control.name(), "",
             control.kind() == ControlKind::kListView ? AsListView(control).selected_count() : 0);
      break;
    case Property::kViewStyle:
      Record("style", form_name, control.name(), "",
             control.kind() == ControlKind::kListView ? static_cast<int>(AsListView(control).view_style()) : 0);
      break;
  }
}

Control* ScriptedBackend::TrackPopupMenu(Control& menu, int x, int y) {
  Form* form = menu.form();
  // Only x goes into the event; y is not recorded.
  Record("popup", form ? form->name() : "", menu.name(), "", x);
  (void)y;
  if (menu_choices_.empty()) return nullptr;
  std::string name = std::move(menu_choices_.front());
  menu_choices_.pop_front();
  // The name is looked up under the menu; an empty or unknown name, the menu itself or a disabled
  // item gives no choice, and the queued name is used up either way.
  Control* chosen = name.empty() ? nullptr : menu.Find(name);
  if (!chosen || chosen == &menu || !chosen->enabled()) return nullptr;
  menu.Highlight(chosen);
  return chosen;
}

void ScriptedBackend::FocusControl(Control& control) {
  Form* form = control.form();
  Record("focus", form ? form->name() : "", control.name(), "", 0);
}

void ScriptedBackend::ProcessMessages() {
  // The event is recorded before the hook runs, so anything the hook causes follows it in the log.
  Record("messages", "", "", "", 0);
  if (on_messages_) on_messages_();
}

void ScriptedBackend::SetCursor(Cursor cursor) {
  Record("cursor", "", "", cursor == Cursor::kHourGlass ? "hourglass" : "default", 0);
}

}  // namespace emberbox::platform::ui
