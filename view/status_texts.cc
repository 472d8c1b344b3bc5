/*
 * Formats the two status-bar texts, choosing between listed and selected counts and, by size,
 * between bytes, kilobytes and megabytes.
 */
#include "view/status_texts.h"

#include <cstdio>

namespace emberbox::view {

std::string CountStatusText(int selected_count, int item_count) {
  return selected_count < 1 ? "Objects: " + std::to_string(item_count) : "Selected: " + std::to_string(selected_count);
}

std::string SizeStatusText(std::int64_t bytes) {
  // 1048576 itself still shows in kilobytes, as "1024.00 KBytes".
  if (bytes < 1024) return std::to_string(bytes) + " Bytes";
  char text[64];
  if (bytes <= 1048576) {
    // %.2f rounds: 4000 / 1024 = 3.906… gives "3.91".
    std::snprintf(text, sizeof text, "%.2f KBytes", static_cast<double>(bytes) / 1024.0);
  } else {
    std::snprintf(text, sizeof text, "%.2f MBytes", static_cast<double>(bytes) / 1048576.0);
  }
  return text;
}

}  // namespace emberbox::view
