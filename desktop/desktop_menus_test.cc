/*
 * Checks ShellQuote and DesktopExec against expected texts, and checks that each built text
 * carries its mark while lines that only resemble it do not.
 */
#include "desktop/desktop_menus.h"

#include <gtest/gtest.h>

namespace emberbox::desktop {
namespace {

TEST(DesktopMenusTest, ShellQuoting) {
  struct Case {
    const char* word;
    const char* quoted;
  } cases[] = {
      {"/usr/bin/emberbox", "/usr/bin/emberbox"},
      {"--terminal", "--terminal"},
      {"/opt/My Apps/emberbox", "'/opt/My Apps/emberbox'"},
      {"/opt/it's/emberbox", "'/opt/it'\\''s/emberbox'"},
      {"$HOME", "'$HOME'"},
      {"", "''"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellQuote(c.word), c.quoted) << c.word;
}

// In the last case the quote inside the argument becomes backslash-quote, and that backslash is
// then doubled by the string escape.
TEST(DesktopMenusTest, ExecKeysQuoteByTheirOwnRules) {
  struct Case {
    std::vector<std::string> arguments;
    const char* exec;
  } cases[] = {
      {{"/usr/bin/emberbox", "send"}, "/usr/bin/emberbox send %F"},
      // Quoted for the blank; inside quotes $ and \ are escaped, then the backslashes are doubled.
      {{"/opt/My Apps/$x\\emberbox"}, "\"/opt/My Apps/\\\\$x\\\\\\\\emberbox\" %F"},
      {{"/opt/100%/emberbox"}, "/opt/100%%/emberbox %F"},
      {{"/opt/a\"b"}, "\"/opt/a\\\\\"b\" %F"},
  };
  for (const auto& c : cases) {
    std::string exec;
    ASSERT_TRUE(DesktopExec(c.arguments, "%F", &exec));
    EXPECT_EQ(exec, c.exec);
  }
  std::string exec;
  // A newline is a control character, so no Exec value can be made.
  EXPECT_FALSE(DesktopExec({"/opt/a\nb"}, "%F", &exec));
}

TEST(DesktopMenusTest, TextsCarryTheirMark) {
  const std::string script = NautilusScript({"/opt/My Apps/emberbox", "send", "--terminal"});
  EXPECT_EQ(script,
            "#!/bin/sh\n" + std::string(kScriptMark) + "\nexec '/opt/My Apps/emberbox' send --terminal \"$@\"\n");
  EXPECT_TRUE(HasScriptMark(script));
  // The mark's words inside a longer comment line are not the mark line.
  EXPECT_FALSE(HasScriptMark("#!/bin/sh\n# Made by me, mentioning " + std::string(kScriptMark).substr(2) + "\n"));
  EXPECT_TRUE(HasDesktopMark(DolphinServiceMenu("Send to Emberbox", "user-trash", "e %F")));
  EXPECT_TRUE(HasDesktopMark(BinDesktopEntry("Emberbox", "c", "user-trash", "e %F")));
  // CRLF line endings still count.
  EXPECT_TRUE(HasDesktopMark("[Desktop Entry]\r\nX-Emberbox-Integration=true\r\n"));
  // The same key with another value is not the mark.
  EXPECT_FALSE(HasDesktopMark("[Desktop Entry]\nX-Emberbox-Integration=false\n"));
}

}  // namespace
}  // namespace emberbox::desktop
