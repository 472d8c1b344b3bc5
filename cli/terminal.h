// The command line's window-library backend: questions asked and progress drawn on the terminal.
#pragma once

#include <map>
#include <string>

#include "platform/ui/terminal_backend.h"

namespace emberbox::cli {

// Installs the terminal as the window library's backend; `yes` answers every question Yes, `answers`
// the questions of those captions. The backend stays the window library's; it tells what each question
// was answered.
platform::ui::TerminalBackend* UseTerminal(bool yes, std::map<std::string, int> answers = {});

}  // namespace emberbox::cli
