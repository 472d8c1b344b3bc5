/*
 * Installs a terminal backend, set to answer Yes or the given captions' answers, as the window
 * library's backend.
 */
#include "cli/terminal.h"

#include <memory>
#include <utility>

namespace emberbox::cli {

platform::ui::TerminalBackend* UseTerminal(bool yes, std::map<std::string, int> answers) {
  platform::ui::TerminalBackend::Options options;
  options.assume_yes = yes;
  options.answers = std::move(answers);
  auto backend = std::make_unique<platform::ui::TerminalBackend>(options);
  // Taken before the move, which leaves backend empty.
  platform::ui::TerminalBackend* terminal = backend.get();
  platform::ui::SetBackend(std::move(backend));
  return terminal;
}

}  // namespace emberbox::cli
