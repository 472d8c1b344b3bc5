#include "platform/files/host_names.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/files/paths.h"

namespace emberbox::platform {
namespace {

TEST(HostNamesTest, MapsWhatWindowsCannotHold) {
  struct Case {
    std::string host;
    std::string windows;
  } cases[] = {
      {"report.txt", "report.txt"},
      {"Grüße €.txt", "Grüße €.txt"},                          // UTF-8 stays
      {"meeting: notes.txt", "meeting\uF03A notes.txt"},
      {"q?.txt", "q\uF03F.txt"},
      {"a\\b*c\"d<e>f|g", "a\uF05Cb\uF02Ac\uF022d\uF03Ce\uF03Ef\uF07Cg"},
      {"tab\there\x01\x1F", "tab\uF009here\uF001\uF01F"},
      {"trailing.", "trailing\uF02E"},
      {"a. ", "a.\uF020"},                                     // only the last character
      {"...", "..\uF02E"},
      {" lead", " lead"},
      {"\xFF\xFE" "a\x80", "\uF0FF\uF0FEa\uF080"},              // bytes that are not UTF-8
      {"\xC3", "\uF0C3"},                                      // a sequence cut short
      {"\xC0\xAF", "\uF0C0\uF0AF"},                            // overlong '/'
      {"\xED\xA0\x80", "\uF0ED\uF0A0\uF080"},                  // a surrogate
      {"x\uF03A", "x\uF0EF\uF080\uF0BA"},                      // the host's own private-use character
      {"\uEFFF\uF100", "\uEFFF\uF100"},                        // its neighbours are kept
      {"CON", "CON"},
      {"NUL.txt", "NUL.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WindowsNameOf(c.host), c.windows) << c.host;
    EXPECT_EQ(HostNameOf(c.windows), c.host) << c.host;
    EXPECT_EQ(IsOwnWindowsName(c.host), c.host == c.windows) << c.host;
    EXPECT_EQ(IsOwnHostName(c.windows), c.host == c.windows) << c.host;
    EXPECT_TRUE(IsValidUtf8(c.windows)) << c.host;
  }
}

TEST(HostNamesTest, DecodingNeverLeavesTheFolder) {
  EXPECT_EQ(HostNameOf("a\uF02Fb"), "a\uF02Fb");  // never a '/'
  EXPECT_EQ(HostNameOf("\uF02E"), "\uF02E");      // never "." or ".."
  EXPECT_EQ(HostNameOf("\uF02E\uF02E"), "\uF02E\uF02E");
  EXPECT_EQ(HostNameOf(".\uF02E."), "...");
  EXPECT_EQ(HostFormOfPath("C:\\Docs\\a\uF03A b\\end\uF02E"), "C:\\Docs\\a: b\\end.");
  EXPECT_EQ(HostFormOfPath("C:\\a\uF05Cb"), "C:\\a\\b");
}

TEST(HostNamesTest, EveryByteNameRoundTripsAndFoldsTheSame) {
  std::mt19937 random(12);
  // Bytes that make names interesting: ASCII letters and forbidden characters, dots and blanks, UTF-8
  // lead and continuation bytes, and the private-use area's own bytes.
  const std::string alphabet = "aZ.: ?\\\x01\x7F\x80\x83\x9F\xBF\xC3\xA9\xE2\x82\xAC\xED\xEF\xF0\xF4\xFF";
  for (int round = 0; round < 20000; ++round) {
    std::string name(1 + random() % 8, 'x');
    for (char& c : name) c = alphabet[random() % alphabet.size()];
    if (name == "." || name == "..") continue;  // no entry's name
    const std::string windows = WindowsNameOf(name);
    ASSERT_EQ(HostNameOf(windows), name) << round;
    ASSERT_TRUE(IsValidUtf8(windows)) << round;
    ASSERT_TRUE(HasWindowsNameForm(windows)) << round;
    ASSERT_EQ(IsOwnWindowsName(name), windows == name) << round;
    ASSERT_EQ(IsOwnHostName(windows), windows == name) << round;
    ASSERT_EQ(FoldCase(windows), WindowsNameOf(FoldCase(name))) << round;
  }
}

}  // namespace
}  // namespace emberbox::platform
