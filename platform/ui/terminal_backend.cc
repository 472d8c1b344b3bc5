/*
 * Shows forms and message boxes on a terminal or in a log. A shown form becomes the status form,
 * and each control change redraws it as one status line. On a terminal the line is overwritten in
 * place at most every 50 ms; in a log a new line is written at most every 2 s, and only when its
 * text changed. Hiding the form forces a final draw. Message boxes and modal forms print their
 * text and ask on the input descriptor, unless a preset answer for the caption, --yes or the lack
 * of a terminal decides, and each answer is kept by caption for AnswerGiven.
 */
#include "platform/ui/terminal_backend.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/files/host_names.h"
#include "platform/files/paths.h"
#include "platform/ui/message_box.h"

namespace emberbox::platform::ui {

namespace {

// Win32 texts break paragraphs with CR characters; a terminal wants line feeds. The paths and names in
// them are shown as the host names them, never in their Windows form.
std::string TerminalText(std::string_view windows_text) {
  // The whole text goes through HostFormOfPath first; then each CR, or CR LF pair, becomes one LF:
  // "a\r\nb\rc" gives "a\nb\nc".
  const std::string text = HostFormOfPath(windows_text);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The buttons of a message box of `type`, in order.
std::vector<std::pair<std::string, int>> Buttons(UINT type) {
  // The low four bits hold the button set; any other set, such as MB_ABORTRETRYIGNORE, falls back
  // to a single OK.
  switch (type & 0xF) {
    case MB_OKCANCEL: return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_YESNOCANCEL: return {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}};
    case MB_YESNO: return {{"Yes", IDYES}, {"No", IDNO}};
    default: return {{"OK", IDOK}};
  }
}

constexpr auto kLogInterval = std::chrono::seconds(2);
constexpr auto kTerminalInterval = std::chrono::milliseconds(50);

// "[########............]": how far a progress bar has come, in characters.
std::string Bar(const Control& progress) {
  constexpr long long kWidth = 20;
  // Position 4 of max 10 gives 4*20/10 = 8 '#' and 12 '.'; a max of 0 or less gives 20 '.', and
  // clamp keeps positions outside 0..max within the 20 characters.
  const long long filled =
      progress.max() > 0 ? std::clamp(progress.position() * kWidth / progress.max(), 0LL, kWidth) : 0;
  return "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kWidth - filled), '.') +
         "]";
}

// A shown form on one line: its status words (Form::status) with each "{Name}" filled in from its
// control, a progress bar as "4 of 10" and any other control by its caption, after a bar drawn for the
// first progress bar they name. A form without status words shows its caption.
std::string StatusLine(Form& form) {
  const std::string_view status = form.status();
  if (status.empty()) return form.caption();
  std::string bar, words;
  for (size_t at = 0; at < status.size();) {
    const size_t open = status.find('{', at);
    // With no '{', or no '}' after it, the rest is copied as it is, braces included.
    const size_t close = open == std::string_view::npos ? open : status.find('}', open);
    if (close == std::string_view::npos) {
      words += status.substr(at);
      break;
    }
    words += status.substr(at, open - at);
    // The name between the braces selects the control through the form's operator[].
    const Control& control = form[status.substr(open + 1, close - open - 1)];
    if (control.kind() == ControlKind::kProgressBar) {
      // Only the first progress bar named is drawn, at the front of the line: "Copying {Files}"
      // with Files at 4 of 10 gives "[########............] Copying 4 of 10".
      if (bar.empty()) bar = Bar(control) + " ";
      words += std::to_string(control.position()) + " of " + std::to_string(control.max());
    } else {
      words += control.caption();
    }
    at = close + 1;
  }
  return bar + words;
}

}  // namespace

TerminalBackend::TerminalBackend(Options options) : options_(options) {
  out_is_tty_ = isatty(fileno(options_.out));
  if (options_.input_fd < 0) {
    // With no descriptor given, questions go to the controlling terminal even when stdin is
    // redirected, and only a descriptor opened here is closed later; if the open fails, input_fd
    // stays negative and questions take their defaults.
    options_.input_fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    own_input_ = options_.input_fd >= 0;
  }
}

TerminalBackend::~TerminalBackend() {
  if (own_input_) close(options_.input_fd);
}

int TerminalBackend::Width() const {
  winsize size{};
  // A width of 10 columns or less, or an output that is not a terminal, counts as 80.
  if (out_is_tty_ && ioctl(fileno(options_.out), TIOCGWINSZ, &size) == 0 && size.ws_col > 10) return size.ws_col;
  return 80;
}

int TerminalBackend::Ask(const std::vector<Choice>& choices, int fallback) {
  // " [y/N] ": the first letter of each choice, the default's in upper case.
  std::string prompt = " [", names;
  for (size_t i = 0; i < choices.size(); ++i) {
    // Each choice shows the first letter of its label: Yes, No, Cancel with default IDNO gives "
    // [y/N/c] ".
    char letter = FoldCase(choices[i].label[0]);
    if (choices[i].answer == fallback) letter = UpperCase(letter);
    prompt += (i ? "/" : "") + std::string(1, letter);
    // The names read like "yes, no or cancel" and are shown again after an answer that matched
    // nothing.
    names += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + FoldCase(choices[i].label);
  }
  prompt += "] ";
  for (bool first = true;; first = false) {
    std::fputs(first ? prompt.c_str() : ("Please answer " + names + "." + prompt).c_str(), options_.out);
    std::fflush(options_.out);
    std::string line;
    char c;
    bool got = false;
    // Reads one byte at a time up to the line feed, so nothing past the answer's line is consumed.
    while (read(options_.input_fd, &c, 1) == 1) {
      got = true;
      if (c == '\n') break;
      line += c;
    }
    if (!got) {  // the input ended: nobody is there to answer
      std::fputs("\n", options_.out);
      return fallback;
    }
    line.erase(0, line.find_first_not_of(" \t\r"));
    line.erase(line.find_last_not_of(" \t\r") + 1);
    // An empty line (just Enter) takes the default.
    if (line.empty()) return fallback;
    line = FoldCase(line);
    for (const Choice& choice : choices) {
      std::string label = FoldCase(choice.label);
      // The full label or its first letter matches, case-folded; anything else asks again.
      if (line == label || line == label.substr(0, 1)) return choice.answer;
    }
  }
}

int TerminalBackend::AnswerGiven(const std::string& caption) const {
  auto it = given_.find(caption);
  return it != given_.end() ? it->second : 0;
}

int TerminalBackend::Answered(const std::string& caption, int answer) {
  // A later answer for the same caption overwrites the earlier one.
  given_[caption] = answer;
  return answer;
}

int TerminalBackend::MessageBox(const MessageBoxRequest& request) {
  return Answered(request.caption, AskMessageBox(request));
}

int TerminalBackend::AskMessageBox(const MessageBoxRequest& request) {
  // A status line left open without a line feed is ended first, so the question does not overwrite
  // it.
  if (line_open_) {
    std::fputs("\n", options_.out);
    line_open_ = false;
  }
  // The caption, the detail when there is one, then the text; a prompt goes on the text's last line.
  std::fprintf(options_.out, "%s\n", TerminalText(request.caption).c_str());
  if (!request.detail.empty()) std::fprintf(options_.out, "%s\n\n", TerminalText(request.detail).c_str());
  std::fputs(TerminalText(request.text).c_str(), options_.out);
  std::vector<Choice> choices;
  for (auto& [label, answer] : Buttons(request.type)) choices.push_back({label, answer});
  // A box with a lone OK is not asked; OK is its answer.
  if (choices.size() == 1) {
    std::fputs("\n", options_.out);
    std::fflush(options_.out);
    return choices[0].answer;
  }
  // A preset answer is returned even if no button has that id; it is printed only when one does.
  if (auto preset = options_.answers.find(request.caption); preset != options_.answers.end()) {
    for (const Choice& choice : choices) {
      if (choice.answer == preset->second) std::fprintf(options_.out, "\nAnswered %s.\n", choice.label.c_str());
    }
    return preset->second;
  }
  // --yes takes the first Yes or OK button.
  if (options_.assume_yes) {
    for (const Choice& choice : choices) {
      if (choice.answer == IDYES || choice.answer == IDOK) {
        std::fprintf(options_.out, "\nAnswered %s (--yes).\n", choice.label.c_str());
        return choice.answer;
      }
    }
  }
  // Without input the default answer is taken; the note is printed only when a button carries that
  // answer.
  if (options_.input_fd < 0) {
    for (const Choice& choice : choices) {
      if (choice.answer == request.default_answer) {
        std::fprintf(options_.out, "\nNo terminal to ask on: answered %s, the default (--yes answers Yes).\n",
                     choice.label.c_str());
      }
    }
    return request.default_answer;
  }
  return Ask(choices, request.default_answer);
}

void TerminalBackend::Draw(Form& form, Redraw when) {
  const bool final = when == Redraw::kFinal;
  auto now = std::chrono::steady_clock::now();
  // Final draws are never held back; other draws within the interval since the last draw are
  // dropped, and the next change draws the state as it is then.
  if (!final && now - last_draw_ < (out_is_tty_ ? kTerminalInterval : kLogInterval)) return;
  std::string line = TerminalText(StatusLine(form));
  if (out_is_tty_) {
    int width = Width() - 1;
    // Cut to one column less than the width so the line stays on one row.
    if (static_cast<int>(line.size()) > width) line = line.substr(0, static_cast<size_t>(width));
    // \r goes back to the start of the row, and ESC [K erases what a longer previous line left
    // after the new one.
    std::fprintf(options_.out, "\r%s\033[K", line.c_str());
    line_open_ = true;
    if (final) {
      std::fputs("\n", options_.out);
      line_open_ = false;
    }
  } else {
    // A log gets a line only when it differs from the last one written.
    if (line == last_line_) return;
    std::fprintf(options_.out, "%s\n", line.c_str());
    last_line_ = line;
  }
  std::fflush(options_.out);
  last_draw_ = now;
}

void TerminalBackend::FormShown(Form& form) {
  status_form_ = &form;
  // Clearing the time and the last line makes the first draw of a newly shown form happen at once.
  last_draw_ = {};
  last_line_.clear();
  Draw(form, Redraw::kWhenDue);
}

void TerminalBackend::FormHidden(Form& form) {
  // Hiding a form other than the status form draws nothing.
  if (status_form_ == &form) {
    Draw(form, Redraw::kFinal);
    status_form_ = nullptr;
  }
}

void TerminalBackend::ControlChanged(Control& control, Property) {
  Form* form = control.form();
  if (form && form == status_form_) Draw(*form, Redraw::kWhenDue);
}

void TerminalBackend::RunModal(Form& form) {
  // A modal form on a terminal: what it says, then its buttons as the choices.
  if (line_open_) {
    std::fputs("\n", options_.out);
    line_open_ = false;
  }
  std::fprintf(options_.out, "%s\n", TerminalText(form.caption()).c_str());
  std::vector<Control*> buttons;
  std::function<void(Control&)> walk = [&](Control& c) {
    if (c.kind() == ControlKind::kLabel && c.visible() && !c.caption().empty()) {
      std::fprintf(options_.out, "  %s\n", TerminalText(c.caption()).c_str());
    }
    if (c.kind() == ControlKind::kButton && c.visible() && c.enabled()) buttons.push_back(&c);
    for (auto& child : c.children()) walk(*child);
  };
  walk(form);
  std::vector<Choice> choices;
  int fallback = mrCancel;
  for (Control* b : buttons) {
    std::string label = b->caption();
    // Mnemonic markers are dropped: "&Yes" is offered as "Yes", letter y.
    label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
    choices.push_back({label, b->modal_result});
    // The last default button wins; without one, the fallback stays mrCancel.
    if (b->is_default) fallback = b->modal_result;
  }
  int answer = fallback;
  if (auto preset = options_.answers.find(form.caption()); preset != options_.answers.end()) {
    answer = preset->second;
  } else if (options_.assume_yes) {
    for (const Choice& choice : choices) {
      // --yes takes the last Yes or OK button; with neither, the default button's result stands.
      if (choice.answer == mrYes || choice.answer == mrOk) answer = choice.answer;
    }
  } else if (options_.input_fd >= 0 && !choices.empty()) {
    answer = Ask(choices, fallback);
  } else {
    // Nobody to ask: the safe answer, the cancel button's (Esc), whatever the default button is.
    answer = platform::ui::mrCancel;
    // The last button marked as cancel gives the answer, or mrCancel when none is marked.
    for (Control* b : buttons) {
      if (b->is_cancel) answer = b->modal_result;
    }
    std::fprintf(options_.out, "No terminal to ask on: answered No.\n");
  }
  for (Control* b : buttons) {
    if (b->modal_result == answer) {
      // Clicking the button lets its own handler run, and the result is set directly below only if
      // the form is still at mrNone, whether the click left it so or no button matched.
      b->Click();
      break;
    }
  }
  if (form.result() == mrNone) form.SetModalResult(answer);
  // The form's final result is kept under its caption, as a message box's answer is.
  Answered(form.caption(), form.result());
}

}  // namespace emberbox::platform::ui
