#include "view/item_columns.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "testing/temp_machine.h"

namespace emberbox::view {
namespace {

TEST(ItemColumnsTest, SizeInWholeKilobytesHalfToEven) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  } cases[] = {{0, "1 KBytes"},       {1, "1 KBytes"},    {511, "1 KBytes"},  {512, "1 KBytes"},
               {1536, "2 KBytes"},    {2560, "2 KBytes"}, {3584, "4 KBytes"}, {2561, "3 KBytes"},
               {5368709120LL + 512, "5242880 KBytes"}};
  for (const Case& c : cases) EXPECT_EQ(SizeColumnText(c.bytes), c.text) << c.bytes;
}

TEST(ItemColumnsTest, OriginalLocationKeepsTheTrailingBackslash) {
  EXPECT_EQ(OriginalLocation("C:\\Docs\\a.txt"), "C:\\Docs\\");
  EXPECT_EQ(OriginalLocation("C:\\a.txt"), "C:\\");
  EXPECT_EQ(OriginalLocation("C:a.txt"), "C:");
  EXPECT_EQ(OriginalLocation("a.txt"), "");
}

TEST(ItemColumnsTest, SplitsDosDateAndTime) {
  // 2026-12-12 08:22:06: date ((46 << 9) | (12 << 5) | 12), time ((8 << 11) | (22 << 5) | 3).
  DosFields f = SplitDosDateTime((46 << 9) | (12 << 5) | 12, (8 << 11) | (22 << 5) | 3);
  EXPECT_EQ(f.year, 2026);
  EXPECT_EQ(f.month, 12);
  EXPECT_EQ(f.day, 12);
  EXPECT_EQ(f.hour, 8);
  EXPECT_EQ(f.minute, 22);
  EXPECT_EQ(f.second, 6);
}

TEST(ItemColumnsTest, TheShortTimeFormatIsTheLocalesTimeWithoutItsSeconds) {
  struct Case {
    const char* time_format;
    const char* am_pm_format;
    const char* short_format;
  } cases[] = {
      {"%H:%M:%S", "%I:%M:%S %p", "%H:%M"},        // C, de_DE
      {"%r", "%I:%M:%S %p", "%I:%M %p"},           // en_US
      {"%r", "", "%I:%M %p"},                      // a locale with no 12-hour format of its own
      {"%T", "", "%H:%M"},
      {"%H.%M.%S", "", "%H.%M"},                   // fi_FI
      {"%p %I:%M:%S", "", "%p %I:%M"},             // ko_KR's 12-hour time
      {"%H時%M分%S秒", "", "%H時%M分"},             // ja_JP
      {"%H:%M", "", "%H:%M"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortTimeFormat(c.time_format, c.am_pm_format), c.short_format) << c.time_format;
}

// The date column in the short date and short time of the locale in force: 24 hours in the C locale,
// 12 hours with AM and PM in American English (compiled for the test, as a machine that has it would).
TEST(ItemColumnsTest, TheDateColumnFollowsTheLocalesShortDateAndTime) {
  const DosFields fields{2024, 3, 5, 14, 7, 30};
  ASSERT_NE(std::setlocale(LC_TIME, "C"), nullptr);
  EXPECT_EQ(ShortDateTimeText(fields), "03/05/24 14:07");

  testing::TempMachine machine;
  const std::string locales = machine.root() + "/locales";
  const std::string make = "mkdir -p '" + locales + "' && localedef -i en_US -f UTF-8 '" + locales +
                           "/en_US.UTF-8' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "localedef cannot make en_US.UTF-8 here";
  setenv("LOCPATH", locales.c_str(), 1);
  const bool american = std::setlocale(LC_TIME, "en_US.UTF-8") != nullptr;
  unsetenv("LOCPATH");
  ASSERT_TRUE(american);
  EXPECT_EQ(ShortDateTimeText(fields), "03/05/2024 02:07 PM");
  EXPECT_EQ(ShortDateTimeText({2024, 3, 5, 0, 30, 0}), "03/05/2024 12:30 AM");
  std::setlocale(LC_TIME, "C");
}

}  // namespace
}  // namespace emberbox::view
