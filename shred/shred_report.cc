/*
 * Turns a ShredReport into the two notices a run can show: which files kept items from being
 * shredded, and what the read-backs and discards achieved. Both use CR as the line break.
 */
#include "shred/shred_report.h"

#include <map>
#include <unordered_set>

#include "platform/base/last_error.h"

namespace emberbox::shred {

std::string ShredReportText(const ShredReport& report) {
  // Sets count each item once, however many of its files are listed.
  std::unordered_set<std::string> items, aborted;
  std::string lines;
  size_t shown = 0, more = 0;
  for (const ShredReport::Left& left : report.left) {
    // Items the run never reached are not listed and not counted as unshredded. They get their own
    // closing line.
    if (left.error == ERROR_REQUEST_ABORTED) {
      aborted.insert(left.item);
      continue;
    }
    items.insert(left.item);
    // After kNoticeFiles lines, further files are only counted for "and N more". Their items still
    // count in `items`.
    if (shown == kNoticeFiles) {
      ++more;
      continue;
    }
    lines += left.file + ": " + platform::Win32ErrorMessage(left.error) + "\r";
    ++shown;
  }
  std::string text;
  if (!items.empty()) {
    text = std::to_string(items.size()) + " item(s) were not shredded because of these files:\r\r" + lines;
    if (more) text += "and " + std::to_string(more) + " more.\r";
  }
  if (!aborted.empty()) {
    // A blank line separates the aborted line from the list when both appear.
    if (!text.empty()) text += "\r";
    text += "The run stopped there: " + std::to_string(aborted.size()) + " more item(s) were left as they were.";
  }
  while (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

std::string ShredAssuranceOutcomeText(const ShredReport& report) {
  std::vector<std::string> lines;
  if (report.verified) {
    // For example, 5 verified with 2 direct gives 3 cached, which reads "2 by direct I/O, 3
    // through the dropped page cache".
    const size_t cached = report.verified - report.verified_direct;
    std::string how = cached == 0 ? "direct I/O"
                      : report.verified_direct == 0
                          ? "through the dropped page cache: this file system refuses direct I/O"
                          : std::to_string(report.verified_direct) + " by direct I/O, " + std::to_string(cached) +
                                " through the dropped page cache";
    lines.push_back("Read back the last pass of " + std::to_string(report.verified) + " file(s) from the device (" +
                    how + "): each was as written.");
  }
  size_t passed = 0, freed = 0;
  // The map keeps refusals in ascending error-code order, one line per distinct error.
  std::map<DWORD, size_t> refused;
  for (const ShredReport::Discard& discard : report.discards) {
    // The error is checked first, so `passed_on` matters only for a discard that succeeded.
    if (discard.error != ERROR_SUCCESS) {
      ++refused[discard.error];
    } else if (discard.passed_on) {
      ++passed;
    } else {
      ++freed;
    }
  }
  if (passed) lines.push_back("Discarded the blocks of " + std::to_string(passed) + " file(s) on the device.");
  if (freed) {
    lines.push_back("Freed the blocks of " + std::to_string(freed) +
                    " file(s); the device learns of them at the next trim (fstrim), as this file system "
                    "does not discard at once.");
  }
  for (const auto& [error, count] : refused) {
    lines.push_back("Could not discard the blocks of " + std::to_string(count) + " file(s): " +
                    platform::Win32ErrorMessage(error));
  }
  std::string text;
  // CR joins the lines without a trailing one, so an empty `lines` gives "".
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r") + line;
  return text;
}

}  // namespace emberbox::shred
