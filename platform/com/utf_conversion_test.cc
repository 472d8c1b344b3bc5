/*
 * Checks both conversions on round-trip text and the exact replacement output for malformed input.
 */
#include "platform/com/utf_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace emberbox::platform {
namespace {

TEST(UtfConversionTest, Utf8AndUtf16ConvertBothWaysAndReplaceMalformedText) {
  struct Case {
    std::string utf8;
    std::u16string wide;
  };
  const std::vector<Case> round_trips = {
      {"plain", u"plain"}, {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"}, {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x94\xA5", u"\U0001F525"}, {"", u""}};
  for (const Case& c : round_trips) {
    EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;
    EXPECT_EQ(WideToUtf8(c.wide), c.utf8) << c.utf8;
  }
  // Each replacement covers one byte, not one sequence: the encoded surrogate ED A0 80 decodes to
  // 0xD800, is refused, and all three bytes become U+FFFD.
  const std::vector<Case> malformed = {
      {"a\xFF" "b", u"a\uFFFDb"},           // not a lead byte
      {"\xC3", u"\uFFFD"},                  // cut short at the end
      {"\xC3(", u"\uFFFD("},                // no continuation
      {"\xC0\xAF", u"\uFFFD\uFFFD"},        // overlong slash
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
  };
  for (const Case& c : malformed) EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
  // A high surrogate with no low half, and a lone low surrogate, each become the UTF-8 of U+FFFD.
  EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t{0xD800}) + u"x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t{0xDC00})), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace emberbox::platform
