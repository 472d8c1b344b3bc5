#include "shred/shred_report.h"

#include <unordered_set>

#include "platform/base/last_error.h"

namespace emberbox::shred {

std::string ShredReportText(const ShredReport& report) {
  std::unordered_set<std::string> items, aborted;
  std::string lines;
  size_t shown = 0, more = 0;
  for (const ShredReport::Left& left : report.left) {
    if (left.error == ERROR_REQUEST_ABORTED) {
      aborted.insert(left.item);
      continue;
    }
    items.insert(left.item);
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
    if (!text.empty()) text += "\r";
    text += "The run stopped there: " + std::to_string(aborted.size()) + " more item(s) were left as they were.";
  }
  while (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

}  // namespace emberbox::shred
