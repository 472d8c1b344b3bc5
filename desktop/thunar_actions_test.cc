/*
 * Tests the Thunar actions editor on a realistic file and on edge cases. It checks that put and
 * remove give back the exact original bytes, that duplicates of one id collapse into one action,
 * and where an action goes in roots of each shape. It also checks that malformed files are refused
 * with exact messages and byte offsets, and that the built action escapes its text.
 */
#include "desktop/thunar_actions.h"

#include <gtest/gtest.h>

namespace emberbox::desktop {
namespace {

// The unique id every test edits. kUserFile mentions it only inside a comment and a CDATA section.
constexpr char kId[] = "emberbox-send";

// A file as a user of Thunar may have it: their own actions, one with entities in its command, a
// comment that mentions an action, a CDATA section, a document type with an entity, and UTF-8 text.
constexpr char kUserFile[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE actions [\n  <!ENTITY me \"Ada <ada@example.org>\">\n]>\n"
    "<!-- <action><unique-id>emberbox-send</unique-id></action> is only a comment -->\n"
    "<actions>\n"
    "<action>\n"
    "\t<icon>utilities-terminal</icon>\n"
    "\t<name>Öffne Terminal hier — ✓</name>\n"
    "\t<unique-id>1700000000000000-1</unique-id>\n"
    "\t<command>exo-open --working-directory %f &amp;&amp; echo &me; &lt;done&gt;</command>\n"
    "\t<description a='x>y'><![CDATA[<unique-id>emberbox-send</unique-id>]]></description>\n"
    "\t<patterns>*</patterns>\n"
    "\t<directories/>\n"
    "</action>\n"
    "  <action><unique-id> other </unique-id><name>Second</name><command>true</command></action>\n"
    "</actions>\n";

// Builds an action whose description needs escaping. Only the command varies, so a replacement can
// be told from the action it replaced.
std::string Ours(const char* command = "emberbox send %F") {
  return ThunarAction(kId, "Send to Emberbox", "Move <these> & those", "user-trash", command);
}

TEST(ThunarActionsTest, PutAndRemoveLeaveTheUsersBytesAsTheyWere) {
  bool found = true;
  std::string error;
  ASSERT_TRUE(FindThunarAction(kUserFile, kId, &found, &error)) << error;
  EXPECT_FALSE(found);  // neither the comment nor the CDATA is an action

  std::string with, again, without;
  ASSERT_TRUE(PutThunarAction(kUserFile, kId, Ours(), &with, &error)) << error;
  ASSERT_TRUE(FindThunarAction(with, kId, &found, &error)) << error;
  EXPECT_TRUE(found);
  // The action lands on its own line just before the final "</actions>\n", the last 11 bytes of
  // kUserFile. Everything before those bytes is checked unchanged.
  const std::string tail = "</action>\n" + Ours() + "\n</actions>\n";
  EXPECT_EQ(with.substr(0, std::string(kUserFile).size() - 11),
            std::string(kUserFile).substr(0, std::string(kUserFile).size() - 11));
  EXPECT_TRUE(with.ends_with(tail)) << with;

  // Putting it again replaces it: one action, with the new command.
  ASSERT_TRUE(PutThunarAction(with, kId, Ours("/opt/emberbox send %F"), &again, &error)) << error;
  // "/opt/" adds five bytes to the command, and the size check confirms nothing else changed. A
  // single occurrence of "/opt/emberbox" shows the old action was replaced, not kept beside the
  // new one.
  EXPECT_EQ(again.find("<command>emberbox send %F"), std::string::npos);
  EXPECT_EQ(again.find("/opt/emberbox"), again.rfind("/opt/emberbox"));
  EXPECT_EQ(again.size(), with.size() + 5);

  bool removed = false;
  ASSERT_TRUE(RemoveThunarAction(again, kId, &without, &removed, &error)) << error;
  EXPECT_TRUE(removed);
  // Removal gives back kUserFile exactly. A second removal changes nothing and reports nothing
  // removed.
  EXPECT_EQ(without, kUserFile);
  ASSERT_TRUE(RemoveThunarAction(without, kId, &again, &removed, &error)) << error;
  EXPECT_FALSE(removed);
  EXPECT_EQ(again, kUserFile);
}

TEST(ThunarActionsTest, DuplicatesOfOursBecomeOne) {
  // The second copy sits on its own line after a two-space indent, so it is cut along with that
  // indent and its line break.
  const std::string twice = "<actions>\n" + Ours() + "\n  " + Ours() + "\n</actions>";
  std::string out, error;
  ASSERT_TRUE(PutThunarAction(twice, kId, Ours("x %F"), &out, &error)) << error;
  EXPECT_EQ(out, "<actions>\n" + Ours("x %F") + "\n</actions>");
  bool removed = false;
  ASSERT_TRUE(RemoveThunarAction(twice, kId, &out, &removed, &error)) << error;
  EXPECT_EQ(out, "<actions>\n</actions>");
}

TEST(ThunarActionsTest, PutsIntoRootsOfEveryShape) {
  struct Case {
    const char* text;
    std::string want;
  } cases[] = {
      {"<actions/>\n", "<actions>\nA\n</actions>\n"},
      {"<actions></actions>", "<actions>\nA\n</actions>"},
      {"<actions>\n  </actions>", "<actions>\nA\n  </actions>"},
      {"<?xml version=\"1.0\"?>\r\n<actions>\r\n</actions>\r\n",
       "<?xml version=\"1.0\"?>\r\n<actions>\r\nA\n</actions>\r\n"},
  };
  // The cases cover a self-closing root, an empty root with no break, an indented end tag, and a
  // CRLF file where the added break is still "\n".
  for (const auto& c : cases) {
    std::string out, error;
    ASSERT_TRUE(PutThunarAction(c.text, kId, "A", &out, &error)) << c.text << ": " << error;
    EXPECT_EQ(out, c.want) << c.text;
  }
  EXPECT_EQ(NewThunarActions("A"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\nA\n</actions>\n");
}

TEST(ThunarActionsTest, RefusesFilesThatAreNotWellFormedActions) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "no <actions> element"},
      {"<actions>\n<action>\n</actions>", "an end tag that closes no open element (at byte 19)"},
      {"<actions>\n<action>", "<action> is never closed"},
      {"<actions><!-- open", "a comment without its end (at byte 9)"},
      {"<actions><action name=\"a>b</action></actions>", "a tag without its end (at byte 9)"},
      {"<menu></menu>", "the root element is not <actions> (at byte 0)"},
      {"<actions></actions><actions></actions>", "a second root element (at byte 19)"},
      {"<!DOCTYPE actions [ <!ENTITY a \"b\">", "a document type without its end (at byte 0)"},
      {"<actions><![CDATA[ x </actions>", "a CDATA section without its end (at byte 9)"},
  };
  // Each message is compared exactly, offset included. The second root starts at byte 19, after
  // the 19 bytes of "<actions></actions>". The quote opened by name=" never closes, so the tag at
  // byte 9 has no end.
  for (const auto& c : cases) {
    std::string out, error;
    EXPECT_FALSE(PutThunarAction(c.text, kId, "A", &out, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(ThunarActionsTest, TheActionEscapesItsText) {
  // Apostrophes stay as they are, while the double quote becomes &quot;.
  const std::string action = ThunarAction("id", "A & B", "<d>", "icon", "run 'a\"b' %F");
  EXPECT_NE(action.find("<name>A &amp; B</name>"), std::string::npos);
  EXPECT_NE(action.find("<description>&lt;d&gt;</description>"), std::string::npos);
  EXPECT_NE(action.find("<command>run 'a&quot;b' %F</command>"), std::string::npos);
  EXPECT_NE(action.find("<directories/>"), std::string::npos);
}

}  // namespace
}  // namespace emberbox::desktop
