/*
 * Checks LongDateTime by turning calendar times into file times and comparing the text it
 * produces.
 */
#include "restore/confirm_replace.h"

#include <gtest/gtest.h>

#include "platform/files/file_time.h"

namespace emberbox::restore {
namespace {

TEST(LongDateTimeTest, TheLongDateAndTimeFormats) {
  struct Case {
    SYSTEMTIME time;
    const char* text;
  } cases[] = {
      {{1999, 7, 0, 28, 15, 58, 56, 0}, "Wednesday, July 28, 1999, 3:58:56 PM"},
      {{2026, 1, 0, 1, 0, 0, 5, 0}, "Thursday, January 1, 2026, 12:00:05 AM"},
      {{1601, 12, 0, 31, 12, 30, 0, 0}, "Monday, December 31, 1601, 12:30:00 PM"},
  };
  for (const Case& c : cases) {
    FILETIME local;
    // The weekday is given as 0 because the round trip through a file time recomputes it; the
    // cases also cover the AM and PM edges at hours 0 and 12.
    ASSERT_TRUE(SystemTimeToFileTime(&c.time, &local));
    EXPECT_EQ(LongDateTime(local, ", "), c.text);
  }
}

}  // namespace
}  // namespace emberbox::restore
