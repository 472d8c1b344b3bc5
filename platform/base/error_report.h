// Where the platform shows its own error messages (a failed shell file operation, a bad drive table).
//
// The window library installs a reporter that shows a message box; until one is installed the message
// goes to stderr. Tests install a reporter that records. Thread-safe.
#pragma once

#include <functional>
#include <string>

namespace emberbox::platform {

using ErrorReporter = std::function<void(const std::string& caption, const std::string& text)>;

// Installs `reporter` and returns the one it replaces. An empty reporter restores stderr.
ErrorReporter SetErrorReporter(ErrorReporter reporter);

void ReportError(const std::string& caption, const std::string& text);

// While one of these lives on a thread, the errors reported on that thread are held back and shown, in
// their order, when the outermost one ends. A caller that holds a lock other processes wait for (an
// index's writers' lock) holds back the shell's error messages with it: a message box waits for a
// person, and nobody else must wait for that person too.
class HeldErrorReports {
 public:
  HeldErrorReports();
  ~HeldErrorReports();
  HeldErrorReports(const HeldErrorReports&) = delete;
  HeldErrorReports& operator=(const HeldErrorReports&) = delete;
};

}  // namespace emberbox::platform
