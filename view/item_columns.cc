#include "view/item_columns.h"

#include <ctime>

#include "platform/files/host_names.h"

namespace emberbox::view {

std::string OriginalLocation(std::string_view original_path) {
  size_t cut = original_path.find_last_of("\\:");
  return cut == std::string_view::npos ? std::string() : std::string(original_path.substr(0, cut + 1));
}

std::string ShownOriginalLocation(std::string_view original_path) {
  return platform::HostFormOfPath(OriginalLocation(original_path));
}

std::int64_t RoundedKilobytes(std::int64_t bytes) {
  std::int64_t whole = bytes / 1024, rest = bytes % 1024;
  if (rest > 512 || (rest == 512 && whole % 2 == 1)) ++whole;
  return whole == 0 ? 1 : whole;
}

std::string SizeColumnText(std::int64_t bytes) { return std::to_string(RoundedKilobytes(bytes)) + " KBytes"; }

DosFields SplitDosDateTime(WORD dos_date, WORD dos_time) {
  return {1980 + (dos_date >> 9),   (dos_date >> 5) & 0x0F, dos_date & 0x1F,
          dos_time >> 11,           (dos_time >> 5) & 0x3F, (dos_time & 0x1F) * 2};
}

std::string ShortDateTimeText(const DosFields& f) {
  std::tm tm{};
  tm.tm_year = f.year - 1900;
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.minute;
  tm.tm_sec = f.second;
  char out[64];
  return std::strftime(out, sizeof out, "%x %H:%M", &tm) ? out : "";
}

}  // namespace emberbox::view
