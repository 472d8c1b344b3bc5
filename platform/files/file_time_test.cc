/*
 * Checks the time conversions against fixed instants, against a day-by-day walk of the calendar,
 * at the edges of the MS-DOS range and under a fixed time zone. At builds each FILETIME through
 * SystemTimeToFileTime. Date and Time pack MS-DOS fields on their own, to compare with what
 * FileTimeToDosDateTime writes.
 */
#include "platform/files/file_time.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/base/last_error.h"

namespace emberbox::platform {
namespace {

// Uses the same packing as FileTimeToDosDateTime: the year offset from 1980 in bits 9 and up, the
// month in bits 5 to 8 and the day in bits 0 to 4. Time stores the seconds halved.
WORD Date(int y, int m, int d) { return static_cast<WORD>(((y - 1980) << 9) | (m << 5) | d); }
WORD Time(int h, int m, int s) { return static_cast<WORD>((h << 11) | (m << 5) | (s / 2)); }

FILETIME At(int y, int mo, int d, int h, int mi, int s) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(mo);
  st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(mi);
  st.wSecond = static_cast<WORD>(s);
  FILETIME ft{};
  // A rejected date records a failure here and still returns a zeroed FILETIME, which the caller's
  // comparisons then report too.
  EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
  return ft;
}

TEST(FileTimeTest, KnownInstants) {
  EXPECT_EQ(FileTimeValue(At(1601, 1, 1, 0, 0, 0)), 0u);
  EXPECT_EQ(FileTimeValue(At(1970, 1, 1, 0, 0, 0)), static_cast<std::uint64_t>(kUnixEpochInFileTime));
  EXPECT_EQ(FileTimeValue(At(1990, 1, 1, 12, 12, 12)), 0x01B41E9062597600ULL);
  SYSTEMTIME st{};
  // 2000 is a leap year because it divides by 400, even though it divides by 100.
  FILETIME ft = At(2000, 2, 29, 23, 59, 58);
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
  EXPECT_EQ(st.wYear, 2000);
  EXPECT_EQ(st.wMonth, 2);
  EXPECT_EQ(st.wDay, 29);
  EXPECT_EQ(st.wHour, 23);
  EXPECT_EQ(st.wSecond, 58);
  EXPECT_EQ(st.wDayOfWeek, 2);  // a Tuesday
  timespec ts = TimespecFromFileTime(FileTimeFromTimespec({1234567890, 123456700}));
  EXPECT_EQ(ts.tv_sec, 1234567890);
  EXPECT_EQ(ts.tv_nsec, 123456700);
}

// Every day from 1601 to 2500, walked on the calendar, is one day after the one before and converts
// back to its date: leap years of every kind, month ends and the turns of centuries. So does the last
// day a FILETIME reaches.
TEST(FileTimeTest, EveryDayComesBackAsItsDate) {
  auto days_in = [](int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
  };
  std::uint64_t expected = 0;
  for (int year = 1601; year <= 2500; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= days_in(year, month); ++day) {
        FILETIME ft = At(year, month, day, 0, 0, 0);
        ASSERT_EQ(FileTimeValue(ft), expected) << year << "-" << month << "-" << day;
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        ASSERT_TRUE(back.wYear == year && back.wMonth == month && back.wDay == day)
            << year << "-" << month << "-" << day << " came back as " << back.wYear << "-" << back.wMonth << "-"
            << back.wDay;
        // One day in ticks: 10,000,000 per second times 86,400 seconds.
        expected += 864000000000ULL;
      }
    }
  }
  SYSTEMTIME last{};
  // The largest value FileTimeToSystemTime accepts, since it refuses any value with the top bit
  // set.
  FILETIME end = MakeFileTime(0x7FFFFFFFFFFFFFFFULL);
  ASSERT_TRUE(FileTimeToSystemTime(&end, &last));
  EXPECT_EQ(last.wYear, 30828);
  EXPECT_EQ(last.wMonth, 9);
  EXPECT_EQ(last.wDay, 14);
}

TEST(DosDateTimeTest, RoundTripsAtTheEdgesOfItsRange) {
  // Each case gives the instant, whether FileTimeToDosDateTime accepts it, and the seconds the DOS
  // time keeps. 2107-12-31 23:59:59 keeps 58, and 1979, 2108 and 1601 fall outside its years.
  struct Case {
    int y, mo, d, h, mi, s;
    bool in_range;
    int dos_seconds;  // what comes back: odd seconds round down
  } cases[] = {
      {1980, 1, 1, 0, 0, 0, true, 0},      {2107, 12, 31, 23, 59, 58, true, 58},
      {2107, 12, 31, 23, 59, 59, true, 58}, {1990, 1, 1, 12, 12, 13, true, 12},
      {1979, 12, 31, 23, 59, 59, false, 0}, {2108, 1, 1, 0, 0, 0, false, 0},
      {1601, 1, 1, 0, 0, 0, false, 0},
  };
  for (const auto& c : cases) {
    FILETIME ft = At(c.y, c.mo, c.d, c.h, c.mi, c.s);
    WORD date = 0, time = 0;
    EXPECT_EQ(FileTimeToDosDateTime(&ft, &date, &time), c.in_range ? TRUE : FALSE) << c.y;
    if (!c.in_range) {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
      continue;
    }
    EXPECT_EQ(date, Date(c.y, c.mo, c.d));
    EXPECT_EQ(time, Time(c.h, c.mi, c.dos_seconds));
    FILETIME back{};
    ASSERT_TRUE(DosDateTimeToFileTime(date, time, &back));
    // The round trip comes back at the even second rather than the original one, because the odd
    // second was dropped on the way in.
    EXPECT_EQ(FileTimeValue(back), FileTimeValue(At(c.y, c.mo, c.d, c.h, c.mi, c.dos_seconds)));
  }
  FILETIME ft{};
  // Each is refused by SystemTimeToFileTime, which DosDateTimeToFileTime relies on for all its
  // checks: day 30 in February, month 13 and hour 24.
  EXPECT_FALSE(DosDateTimeToFileTime(Date(1999, 2, 30), 0, &ft));  // no such day
  EXPECT_FALSE(DosDateTimeToFileTime(Date(1999, 13, 1), 0, &ft));
  EXPECT_FALSE(DosDateTimeToFileTime(Date(1999, 1, 1), Time(24, 0, 0), &ft));
}

TEST(LocalFileTimeTest, UsesTheMachinesBias) {
  setenv("TZ", "UTC-2", 1);  // two hours east of UTC
  // tzset makes localtime_r in CurrentBias see the new zone. With tm_gmtoff at +7200, 10:00 UTC
  // becomes 12:00 local.
  tzset();
  FILETIME utc = At(2020, 6, 1, 10, 0, 0), local{}, back{};
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  EXPECT_EQ(FileTimeValue(local), FileTimeValue(At(2020, 6, 1, 12, 0, 0)));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(FileTimeValue(back), FileTimeValue(utc));
  // TZ is unset afterwards so that later tests use the machine's zone again.
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace emberbox::platform
