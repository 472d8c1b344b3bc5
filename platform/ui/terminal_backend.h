// The terminal backend, for the command line: a question is a prompt on the TTY, a shown form is one
// status line on stderr (its status words, Form::status, with its progress drawn as a bar), redrawn in
// place.
//
// Enter takes the default button. With --yes (assume_yes) every question that offers Yes (or OK) gets
// it without asking; with no TTY to ask on, a message box gets its default answer (No for every
// question of this system) and a dialog its cancel button's, and the output says so. When stderr is not a terminal, a form's
// status is written as plain lines, at most one every two seconds and once when it is hidden, so a log
// is not flooded. Every text is shown with the host's names (host_names.h) in place of their Windows
// forms.
#pragma once

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "platform/ui/backend.h"

namespace emberbox::platform::ui {

class TerminalBackend : public Backend {
 public:
  struct Options {
    bool assume_yes = false;
    std::FILE* out = stderr;  // where questions and status lines go
    int input_fd = -1;        // where answers come from; -1: the controlling terminal, when there is one
    // Answers given beforehand, by the caption of the message box or form they answer (a command's
    // --replace, say); such a question is shown and answered without asking.
    std::map<std::string, int> answers;
  };
  explicit TerminalBackend(Options options);
  ~TerminalBackend() override;

  int MessageBox(const MessageBoxRequest& request) override;
  void FormShown(Form& form) override;
  void FormHidden(Form& form) override;
  void RunModal(Form& form) override;
  void ControlChanged(Control& control, Property property) override;

  // The answer the last message box or modal form of caption `caption` got (IDOK for a notice), so
  // that the command line can tell what a person chose; 0 when none was shown.
  int AnswerGiven(const std::string& caption) const;

 private:
  struct Choice {
    std::string label;  // "Yes"
    int answer;
  };
  // Asks until one of `choices` is chosen; Enter chooses `fallback`.
  int Ask(const std::vector<Choice>& choices, int fallback);
  int Answered(const std::string& caption, int answer);
  int AskMessageBox(const MessageBoxRequest& request);
  // kWhenDue draws unless the last drawing was too recent; kFinal draws the form's last state and ends
  // its line.
  enum class Redraw { kWhenDue, kFinal };
  void Draw(Form& form, Redraw when);
  int Width() const;

  Options options_;
  bool out_is_tty_;
  bool own_input_ = false;
  Form* status_form_ = nullptr;  // the modeless form shown on the status line
  bool line_open_ = false;        // a status line is drawn and not yet ended
  std::chrono::steady_clock::time_point last_draw_{};
  std::string last_line_;
  std::map<std::string, int> given_;  // the last answer given, by caption
};

}  // namespace emberbox::platform::ui
