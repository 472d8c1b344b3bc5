#include "platform/base/error_report.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace emberbox::platform {

namespace {

std::mutex mutex;
ErrorReporter current;

// This thread's held-back reports, while a HeldErrorReports lives on it.
thread_local int holders = 0;
thread_local std::vector<std::pair<std::string, std::string>> held;

void Show(const std::string& caption, const std::string& text) {
  ErrorReporter reporter;
  {
    std::lock_guard lock(mutex);
    reporter = current;
  }
  if (reporter) {
    reporter(caption, text);
  } else {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
}

}  // namespace

ErrorReporter SetErrorReporter(ErrorReporter reporter) {
  std::lock_guard lock(mutex);
  return std::exchange(current, std::move(reporter));
}

void ReportError(const std::string& caption, const std::string& text) {
  if (holders > 0) {
    held.emplace_back(caption, text);
    return;
  }
  Show(caption, text);
}

HeldErrorReports::HeldErrorReports() { ++holders; }

HeldErrorReports::~HeldErrorReports() {
  if (--holders > 0) return;
  // A report shown here may hold back reports of its own: take the list before showing any.
  std::vector<std::pair<std::string, std::string>> reports;
  reports.swap(held);
  for (const auto& [caption, text] : reports) Show(caption, text);
}

}  // namespace emberbox::platform
