// The columns the bin's item list shows for one item, as plain functions of its record, so that the
// view and the command line show the same thing.
//
//   Name               the record's DisplayName
//   Original location  the folder part of OriginalPath, with its trailing backslash (files only)
//   Date Deleted       the stored file's last-write time as an MS-DOS date and time, read without
//                      time-zone conversion: sending stamps it with the local time (files only)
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

// The date in the locale's short date format, a blank and the time to the minute.
std::string ShortDateTimeText(const DosFields& fields);

}  // namespace emberbox::view
