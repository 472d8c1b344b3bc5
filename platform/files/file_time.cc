/*
 * Converts between FILETIME tick counts, POSIX timespecs, broken-down SYSTEMTIME dates, packed
 * MS-DOS date and time words, and local time. SystemTimeToFileTime validates the fields and counts
 * days since 1601 with DaysSince1601, and FileTimeToSystemTime goes back with a closed-form
 * civil-date calculation. The DOS conversions pass through SYSTEMTIME, so they inherit its range
 * checks. The local conversions shift by the bias that localtime_r reports at the moment of the
 * call.
 */
#include "platform/files/file_time.h"

#include "platform/base/last_error.h"

namespace emberbox::platform {

namespace {

constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kTicksPerDay = kTicksPerSecond * 86400;

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days from 1601-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysSince1601(int year, int month, int day) {
  std::int64_t y = year - 1601;
  // The leap days before the year: y/4 - y/100 + y/400 counts the leap years from 1601 to year-1.
  // For 1700, y = 99 gives 99*365 + 24, one day for each leap year from 1604 to 1696.
  std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return days + day - 1;
}

// The machine's current offset of local time from UTC, in 100-ns ticks.
std::int64_t CurrentBias() {
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return static_cast<std::int64_t>(local.tm_gmtoff) * kTicksPerSecond;
}

}  // namespace

FILETIME FileTimeFromTimespec(const timespec& ts) {
  std::int64_t ticks = static_cast<std::int64_t>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100 +
                       kUnixEpochInFileTime;
  // Instants before 1601 clamp to zero rather than wrapping to a huge unsigned value.
  return MakeFileTime(static_cast<std::uint64_t>(ticks < 0 ? 0 : ticks));
}

timespec TimespecFromFileTime(const FILETIME& t) {
  std::int64_t ticks = static_cast<std::int64_t>(FileTimeValue(t)) - kUnixEpochInFileTime;
  std::int64_t seconds = ticks / kTicksPerSecond;
  std::int64_t rest = ticks % kTicksPerSecond;
  // C++ division truncates toward zero, so a negative remainder is moved into [0, 1 s) by
  // borrowing a second: ticks = -1 gives seconds -1 and 999999900 ns.
  if (rest < 0) {
    rest += kTicksPerSecond;
    --seconds;
  }
  return timespec{static_cast<time_t>(seconds), static_cast<long>(rest * 100)};
}

}  // namespace emberbox::platform

using namespace emberbox::platform;

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
  // The month is checked before DaysInMonth indexes its table with it, because the || chain stops
  // at the first failed check. wDayOfWeek is not read.
  if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
      st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 ||
      st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::int64_t ticks = DaysSince1601(st->wYear, st->wMonth, st->wDay) * kTicksPerDay +
                       ((st->wHour * 60 + st->wMinute) * 60 + st->wSecond) * kTicksPerSecond +
                       st->wMilliseconds * 10000LL;
  *ft = MakeFileTime(static_cast<std::uint64_t>(ticks));
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
  // Values with the top bit set are refused, so the largest accepted is 0x7FFFFFFFFFFFFFFF.
  if (!ft || !st || static_cast<std::int64_t>(FileTimeValue(*ft)) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::int64_t ticks = static_cast<std::int64_t>(FileTimeValue(*ft));
  std::int64_t days = ticks / kTicksPerDay;
  std::int64_t in_day = ticks % kTicksPerDay;
  st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  // The civil date of a day count in closed form (a listing converts a date per item): days counted
  // from 1 March 1600, in 400-year eras of 146,097 days, years starting in March so that the leap
  // day ends them.
  const std::int64_t from_march_1600 = days + 306;
  // Worked for 1601-01-01: days 0 gives 306 days from March, era 0, year_of_era 0 and day_of_year
  // 306. Then march_month is (1530 + 2) / 153 = 10, so the month is 1, the year is 1600 + 1 =
  // 1601, and the day is 306 - 306 + 1 = 1.
  const std::int64_t era = from_march_1600 / 146097;
  const std::int64_t day_of_era = from_march_1600 % 146097;
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t march_month = (5 * day_of_year + 2) / 153;  // 0 for March ... 11 for February
  const std::int64_t month = march_month < 10 ? march_month + 3 : march_month - 9;
  st->wYear = static_cast<WORD>(1600 + era * 400 + year_of_era + (month <= 2 ? 1 : 0));
  st->wMonth = static_cast<WORD>(month);
  st->wDay = static_cast<WORD>(day_of_year - (153 * march_month + 2) / 5 + 1);
  std::int64_t seconds = in_day / kTicksPerSecond;
  st->wHour = static_cast<WORD>(seconds / 3600);
  st->wMinute = static_cast<WORD>(seconds / 60 % 60);
  st->wSecond = static_cast<WORD>(seconds % 60);
  st->wMilliseconds = static_cast<WORD>(in_day % kTicksPerSecond / 10000);
  return TRUE;
}

BOOL DosDateTimeToFileTime(WORD fat_date, WORD fat_time, FILETIME* ft) {
  SYSTEMTIME st{};
  // The fields are unpacked without checks. A zero month or day, an hour above 23, or a seconds
  // field above 29 (doubled past 59) then fails in SystemTimeToFileTime.
  st.wYear = static_cast<WORD>(1980 + (fat_date >> 9));
  st.wMonth = static_cast<WORD>((fat_date >> 5) & 0x0F);
  st.wDay = static_cast<WORD>(fat_date & 0x1F);
  st.wHour = static_cast<WORD>(fat_time >> 11);
  st.wMinute = static_cast<WORD>((fat_time >> 5) & 0x3F);
  st.wSecond = static_cast<WORD>((fat_time & 0x1F) * 2);
  return SystemTimeToFileTime(&st, ft);
}

BOOL FileTimeToDosDateTime(const FILETIME* ft, WORD* fat_date, WORD* fat_time) {
  SYSTEMTIME st{};
  if (!fat_date || !fat_time || !FileTimeToSystemTime(ft, &st)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Years outside the seven bits of the date field are refused. Milliseconds are dropped, and odd
  // seconds round down through the division by two.
  if (st.wYear < 1980 || st.wYear > 2107) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *fat_date = static_cast<WORD>(((st.wYear - 1980) << 9) | (st.wMonth << 5) | st.wDay);
  *fat_time = static_cast<WORD>((st.wHour << 11) | (st.wMinute << 5) | (st.wSecond / 2));
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* ft, FILETIME* local) {
  if (!ft || !local) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // tm_gmtoff is positive east of UTC, so local = UTC + bias. At two hours east the bias is 7200
  // s, which is 72,000,000,000 ticks.
  std::int64_t value = static_cast<std::int64_t>(FileTimeValue(*ft)) + CurrentBias();
  *local = MakeFileTime(static_cast<std::uint64_t>(value));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* ft) {
  if (!ft || !local) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::int64_t value = static_cast<std::int64_t>(FileTimeValue(*local)) - CurrentBias();
  *ft = MakeFileTime(static_cast<std::uint64_t>(value));
  return TRUE;
}

void GetSystemTimeAsFileTime(FILETIME* ft) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  *ft = FileTimeFromTimespec(now);
}
