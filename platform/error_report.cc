/*
 * Keeps one process-wide reporter behind a mutex; ReportError copies it under the lock and calls
 * it after releasing the lock, so a reporter may itself report or replace the reporter without
 * deadlocking.
 */
#include "platform/error_report.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace emberbox::platform {

namespace {

std::mutex mutex;
ErrorReporter current;

}  // namespace

ErrorReporter SetErrorReporter(ErrorReporter reporter) {
  std::lock_guard lock(mutex);
  return std::exchange(current, std::move(reporter));
}

void ReportError(const std::string& caption, const std::string& text) {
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

}  // namespace emberbox::platform
