#include "view/item_columns.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace emberbox::view
