/*
 * Turns an item record's fields into the text of the list's columns: the folder part of its path,
 * its size in kilobytes and its deleted time. The time path runs from SplitDosDateTime, whose
 * fields ShortDateTimeText puts into a std::tm and formats with %x plus the seconds-free form that
 * ShortTimeFormat builds from the current LC_TIME strings.
 */
#include "view/item_columns.h"

#include <langinfo.h>

#include <ctime>

#include "platform/files/host_names.h"

namespace emberbox::view {

std::string OriginalLocation(std::string_view original_path) {
  // A colon also ends the folder part, so "C:a.txt" gives "C:"; cut + 1 keeps the separator.
  size_t cut = original_path.find_last_of("\\:");
  return cut == std::string_view::npos ? std::string() : std::string(original_path.substr(0, cut + 1));
}

std::string ShownOriginalLocation(std::string_view original_path) {
  return platform::HostFormOfPath(OriginalLocation(original_path));
}

std::int64_t RoundedKilobytes(std::int64_t bytes) {
  std::int64_t whole = bytes / 1024, rest = bytes % 1024;
  // 1536 bytes: whole 1 is odd, so it becomes 2; 2560 bytes: whole 2 stays 2.
  if (rest > 512 || (rest == 512 && whole % 2 == 1)) ++whole;
  // Any size under 513 bytes, including 0, shows as 1.
  return whole == 0 ? 1 : whole;
}

std::string SizeColumnText(std::int64_t bytes) { return std::to_string(RoundedKilobytes(bytes)) + " KBytes"; }

DosFields SplitDosDateTime(WORD dos_date, WORD dos_time) {
  // Seconds are stored in two-second units, hence the doubling.
  return {1980 + (dos_date >> 9),   (dos_date >> 5) & 0x0F, dos_date & 0x1F,
          dos_time >> 11,           (dos_time >> 5) & 0x3F, (dos_time & 0x1F) * 2};
}

std::string ShortTimeFormat(std::string_view time_format, std::string_view am_pm_format) {
  // The conversions that stand for others are written out first.
  std::string format;
  for (size_t i = 0; i < time_format.size(); ++i) {
    // A lone '%' at the very end is copied as it stands.
    if (time_format[i] != '%' || i + 1 == time_format.size()) {
      format += time_format[i];
      continue;
    }
    const char conversion = time_format[++i];
    if (conversion == 'T') {
      format += "%H:%M:%S";
    } else if (conversion == 'r') {
      format += am_pm_format.empty() ? std::string_view("%I:%M:%S %p") : am_pm_format;
    } else {
      format += '%';
      format += conversion;
    }
  }
  // The seconds go with the text that belongs to them: a unit after them ("%S秒"), or else the
  // separator before them (":%S").
  for (size_t at = format.find("%S"); at != std::string::npos; at = format.find("%S", at)) {
    if (at > 0 && format[at - 1] == '%') {  // "%%S" is a per cent sign and an S
      at += 2;
      continue;
    }
    size_t end = at + 2;
    while (end < format.size() && format[end] != '%' && format[end] != ' ') ++end;
    // Text runs to the next '%' or blank, so "%S秒" is erased whole; otherwise the walk back erases
    // ":%S" from "%H:%M:%S", stopping after "%M".
    if (end > at + 2) {
      format.erase(at, end - at);
    } else {
      size_t begin = at;
      while (begin > 0 && format[begin - 1] != ' ' && (begin < 2 || format[begin - 2] != '%')) --begin;
      format.erase(begin, end - begin);
      at = begin;
    }
  }
  while (!format.empty() && format.back() == ' ') format.pop_back();
  return format;
}

std::string ShortDateTimeText(const DosFields& f) {
  std::tm tm{};
  tm.tm_year = f.year - 1900;
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.minute;
  tm.tm_sec = f.second;
  const std::string format = "%x " + ShortTimeFormat(nl_langinfo(T_FMT), nl_langinfo(T_FMT_AMPM));
  char out[128];
  // strftime gives 0 when the text does not fit in out, and the column is then empty.
  return std::strftime(out, sizeof out, format.c_str(), &tm) ? out : "";
}

}  // namespace emberbox::view
