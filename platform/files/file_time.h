// File times and their conversions, as Win32 defines them.
//
// A FILETIME counts 100-nanosecond intervals since 1601-01-01 00:00 UTC. Local file times use the
// machine's time zone bias as it is now (Win32 does the same: the bias of today, not of the date
// converted). MS-DOS dates hold 1980-01-01 to 2107-12-31 and seconds in steps of two.
#pragma once

#include <time.h>

#include <cstdint>

#include "platform/base/windef.h"

BOOL DosDateTimeToFileTime(WORD fat_date, WORD fat_time, FILETIME* file_time);
BOOL FileTimeToDosDateTime(const FILETIME* file_time, WORD* fat_date, WORD* fat_time);
BOOL FileTimeToLocalFileTime(const FILETIME* file_time, FILETIME* local_file_time);
BOOL LocalFileTimeToFileTime(const FILETIME* local_file_time, FILETIME* file_time);
BOOL FileTimeToSystemTime(const FILETIME* file_time, SYSTEMTIME* system_time);
BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, FILETIME* file_time);
void GetSystemTimeAsFileTime(FILETIME* file_time);

namespace emberbox::platform {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kUnixEpochInFileTime = 116444736000000000LL;

inline std::uint64_t FileTimeValue(const FILETIME& t) {
  return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
}
inline FILETIME MakeFileTime(std::uint64_t value) {
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

FILETIME FileTimeFromTimespec(const timespec& ts);
timespec TimespecFromFileTime(const FILETIME& t);

}  // namespace emberbox::platform
