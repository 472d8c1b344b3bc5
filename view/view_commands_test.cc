/*
 * Checks the command table through its lookups: every wParam routed to its action, the texts found
 * by id, the positions within each popup without gaps, and the style cycle with its radio items.
 */
#include "view/view_commands.h"

#include <gtest/gtest.h>

namespace emberbox::view {
namespace {

// Each case runs TranslateCommand and then ActionOf, as the view's command handling does.
TEST(ViewCommandsTest, DispatchTable) {
  struct Case {
    unsigned long wparam;
    bool new_toolbar;
    ViewAction action;
  } cases[] = {
      {2, false, ViewAction::kStyleIcon},       {25, false, ViewAction::kStyleReport},
      {10, false, ViewAction::kShredSelected},  {17, false, ViewAction::kShredSelected},
      {11, false, ViewAction::kShredAll},       {18, false, ViewAction::kShredAll},
      {12, false, ViewAction::kProperties},     {19, false, ViewAction::kProperties},
      {15, false, ViewAction::kRestore},        {20, false, ViewAction::kSelectAll},
      {21, false, ViewAction::kInvertSelection}, {26, false, ViewAction::kHelp},
      {27, false, ViewAction::kAbout},          {1021, false, ViewAction::kNextStyle},
      {16, false, ViewAction::kNone},           {99, false, ViewAction::kNone},
      // The newer toolbar's own ids mean something only on that toolbar.
      {1008, true, ViewAction::kProperties},    {1008, false, ViewAction::kNone},
      {1009, true, ViewAction::kNextStyle},     {1009, false, ViewAction::kNone},
  };
  for (const Case& c : cases) {
    // The id and toolbar flag go into the message of a failing case.
    EXPECT_EQ(ActionOf(TranslateCommand(c.wparam, c.new_toolbar)), c.action) << c.wparam << " " << c.new_toolbar;
  }
}

TEST(ViewCommandsTest, TextsByIdAndNoneForTheRest) {
  EXPECT_EQ(TooltipText(10), "Emberize Selected");
  // The separator is in the table but has no tooltip; 4242 is not in the table.
  EXPECT_EQ(TooltipText(16), "");
  EXPECT_EQ(TooltipText(4242), "");
  EXPECT_EQ(StatusHelpText(18), "Emberize all object(s) in Emberbox.");
  EXPECT_EQ(StatusHelpText(19), "");  // hovering over it leaves the status text as it is
  EXPECT_EQ(StatusHelpText(27), "");
  // The merged items of each popup stand at positions 0, 1, ... with no gap.
  for (BrowserPopup popup : {BrowserPopup::kFile, BrowserPopup::kEdit, BrowserPopup::kView, BrowserPopup::kHelp}) {
    int next = 0;
    for (const ViewCommand& c : ViewCommands()) {
      if (c.popup == popup) {
        EXPECT_EQ(c.position, next++) << c.id;
      }
    }
    EXPECT_GT(next, 0);
  }
}

TEST(ViewCommandsTest, StylesCycleAndHaveTheirRadioItems) {
  EXPECT_EQ(NextStyle(ViewStyle::kList), ViewStyle::kReport);
  EXPECT_EQ(NextStyle(ViewStyle::kReport), ViewStyle::kIcon);
  EXPECT_EQ(StyleMenuCommand(ViewStyle::kIcon), 22u);
  EXPECT_EQ(StyleMenuCommand(ViewStyle::kReport), 25u);
  // 23 must map to kStyleSmallIcon, which ties StyleMenuCommand to the table.
  EXPECT_EQ(ActionOf(StyleMenuCommand(ViewStyle::kSmallIcon)), ViewAction::kStyleSmallIcon);
}

}  // namespace
}  // namespace emberbox::view
