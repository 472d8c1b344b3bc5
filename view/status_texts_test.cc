/*
 * Checks the count texts and the size text at the edge of each unit.
 */
#include "view/status_texts.h"

#include <gtest/gtest.h>

namespace emberbox::view {
namespace {

TEST(StatusTextsTest, CountOfListedOrSelected) {
  EXPECT_EQ(CountStatusText(0, 0), "Objects: 0");
  EXPECT_EQ(CountStatusText(0, 7), "Objects: 7");
  EXPECT_EQ(CountStatusText(2, 7), "Selected: 2");
}

TEST(StatusTextsTest, BytesKilobytesAndMegabytesAtTheirEdges) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 Bytes"},           {1023, "1023 Bytes"},          {1024, "1.00 KBytes"},
      {4000, "3.91 KBytes"},    {1048576, "1024.00 KBytes"},   {1048577, "1.00 MBytes"},
      {5242880, "5.00 MBytes"}, {6000000000, "5722.05 MBytes"},  // beyond 32 bits
  };
  for (const Case& c : cases) EXPECT_EQ(SizeStatusText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace emberbox::view
