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

}  // namespace emberbox::platform
