// The columns the bin's item list shows for one item, as plain functions of its record, so that the
// view and the command line show the same thing.
//
//   Name               the record's DisplayName
//   Original location  the folder part of OriginalPath, with its trailing backslash (files only)
//   Date Deleted       the stored file's last-write time as an MS-DOS date and time, read without
//                      time-zone conversion: sending stamps it with the local time (files only),
//                      in the locale's short date and short time formats (LC_TIME)
//   Type               the record's TypeName
//   Size               whole kilobytes, a half going to the even neighbour, 0 shown as 1, and
//                      " KBytes" (files only)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/windef.h"

namespace emberbox::view {

// "C:\Docs\" for "C:\Docs\a.txt"; "" when the path has no folder part.
std::string OriginalLocation(std::string_view original_path);

// The original location as a person names it: with the host's own names (host_names.h).
std::string ShownOriginalLocation(std::string_view original_path);

// Bytes in whole kilobytes, rounded half to even; 0 becomes 1.
std::int64_t RoundedKilobytes(std::int64_t bytes);

// "2 KBytes" for 1536 bytes.
std::string SizeColumnText(std::int64_t bytes);

// The fields of an MS-DOS date and time.
struct DosFields {
  int year, month, day, hour, minute, second;
};
DosFields SplitDosDateTime(WORD dos_date, WORD dos_time);

// The locale's short time format, made from its time format (`time_format`, LC_TIME's T_FMT; %r in it
// stands for `am_pm_format`, T_FMT_AMPM, or for the 12-hour time when that is empty) by leaving out
// the seconds with what separates them: "%H:%M:%S" -> "%H:%M", "%r" with "%I:%M:%S %p" ->
// "%I:%M %p", "%H.%M.%S" -> "%H.%M", "%H時%M分%S秒" -> "%H時%M分".
std::string ShortTimeFormat(std::string_view time_format, std::string_view am_pm_format);

// The date in the current locale's short date format (%x), a blank and the time in its short time
// format: "03/05/24 14:07" in the C locale, "03/05/2024 02:07 PM" in en_US.
std::string ShortDateTimeText(const DosFields& fields);

}  // namespace emberbox::view
