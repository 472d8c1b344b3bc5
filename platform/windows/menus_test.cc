// Menus as data: insertion by position and by command, reading items back as a shell walks them,
// states, submenus and their destruction, and calls with what is not there.
#include "platform/windows/menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// GetMenuStringA copies at most sizeof text - 1 bytes and a NUL, so texts longer than 63 bytes
// come back cut.
std::string Text(HMENU menu, UINT item, UINT flags = MF_BYPOSITION) {
  char text[64];
  GetMenuStringA(menu, item, text, sizeof text, flags);
  return text;
}

// The menu as a shell would draw it: one word per item.
std::vector<std::string> Walk(HMENU menu) {
  std::vector<std::string> out;
  // The count is read once. A bad handle gives -1, so the loop does not run and the result is
  // empty.
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    char text[64];
    // Value-initialized so every member starts at zero before the call fills the ones fMask names.
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    EXPECT_TRUE(GetMenuItemInfoA(menu, i, TRUE, &info));
    // Separators are checked first. A submenu is written "text>count", and a command "text:id"
    // with g when grayed and c when checked.
    if (info.fType & MFT_SEPARATOR) {
      out.push_back("-");
    } else if (info.hSubMenu) {
      out.push_back(std::string(text) + ">" + std::to_string(GetMenuItemCount(info.hSubMenu)));
    } else {
      // MFS_GRAYED is 0x0003, so the g also shows for MFS_DISABLED, which has the same value.
      out.push_back(std::string(text) + ":" + std::to_string(info.wID) + (info.fState & MFS_GRAYED ? "g" : "") +
                    (info.fState & MFS_CHECKED ? "c" : ""));
    }
  }
  return out;
}

TEST(Menus, ItemsGoInByPositionAndByCommandAndReadBackAsAShellWalksThem) {
  // Counted relative to this baseline, so menus left alive elsewhere in the process do not upset
  // the check at the end.
  const int live = emberbox::platform::LiveMenuCount();
  HMENU menu = CreatePopupMenu();
  ASSERT_TRUE(menu);
  EXPECT_TRUE(InsertMenuA(menu, 0, MF_BYPOSITION, 10, "Open"));
  EXPECT_TRUE(InsertMenuA(menu, 99, MF_BYPOSITION, 30, "Delete"));  // past the end: appended
  // Order so far is Open, Delete, so Cut lands between them. The separator then goes to position
  // 1, and First to position 0.
  EXPECT_TRUE(InsertMenuA(menu, 30, MF_BYCOMMAND | MF_GRAYED, 20, "Cut"));  // before command 30
  EXPECT_TRUE(InsertMenuA(menu, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
  EXPECT_FALSE(InsertMenuA(menu, 77, MF_BYCOMMAND, 40, "Nowhere"));
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE;
  info.wID = 5;
  info.fState = MFS_CHECKED;
  info.dwTypeData = const_cast<char*>("First");
  EXPECT_TRUE(InsertMenuItemA(menu, 0, TRUE, &info));
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 50, "Inner");
  EXPECT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More"));
  // The second append fails because sub already belongs to menu. The next one fails because menu
  // holds sub, which would make a loop.
  EXPECT_FALSE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Again"));   // owned already
  EXPECT_FALSE(AppendMenuA(sub, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "Loop"));    // a loop

  EXPECT_EQ(Walk(menu), (std::vector<std::string>{"First:5c", "Open:10", "-", "Cut:20g", "Delete:30", "More>1"}));
  // After the inserts, position 4 is Delete.
  EXPECT_EQ(GetMenuItemID(menu, 4), 30u);
  EXPECT_EQ(GetMenuItemID(menu, 5), 0xFFFFFFFFu);  // a submenu
  EXPECT_EQ(GetSubMenu(menu, 5), sub);
  EXPECT_EQ(Text(menu, 50, MF_BYCOMMAND), "Inner");  // found through the submenu
  // "Open" is 4 bytes; the length excludes the NUL.
  EXPECT_EQ(GetMenuStringA(menu, 10, nullptr, 0, MF_BYCOMMAND), 4);
  EXPECT_EQ(GetMenuStringA(menu, 2, nullptr, 0, MF_BYPOSITION), 0);  // the separator

  // A short buffer gets the text cut and ended; a null one learns the length.
  char small[4];
  info = MENUITEMINFOA{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = small;
  info.cch = sizeof small;
  // Command 30 is "Delete". A 4-byte buffer takes 3 bytes and a NUL, and cch reports the 3 copied.
  ASSERT_TRUE(GetMenuItemInfoA(menu, 30, FALSE, &info));
  EXPECT_STREQ(small, "Del");
  EXPECT_EQ(info.cch, 3u);
  info.dwTypeData = nullptr;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 30, FALSE, &info));
  // With dwTypeData null, cch reports the whole length, 6.
  EXPECT_EQ(info.cch, 6u);

  // Two more live menus: menu and sub.
  EXPECT_EQ(emberbox::platform::LiveMenuCount(), live + 2);
  EXPECT_TRUE(DestroyMenu(menu));  // the submenu with it
  EXPECT_EQ(emberbox::platform::LiveMenuCount(), live);
  EXPECT_FALSE(IsMenu(sub));
  // The destroyed handle now fails every call, including a second DestroyMenu.
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  EXPECT_FALSE(InsertMenuA(menu, 0, MF_BYPOSITION, 1, "Gone"));
  EXPECT_FALSE(DestroyMenu(menu));
}

TEST(Menus, StatesChangeAndTellWhatTheyWere) {
  HMENU menu = CreatePopupMenu();
  for (UINT id : {1u, 2u, 3u}) AppendMenuA(menu, MF_STRING, id, ("Item " + std::to_string(id)).c_str());
  EXPECT_EQ(EnableMenuItem(menu, 2, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  // Position 1 is command 2, just grayed, so its old state comes back.
  EXPECT_EQ(EnableMenuItem(menu, 1, MF_BYPOSITION | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(menu, 9, MF_BYCOMMAND), 0xFFFFFFFFu);
  EXPECT_EQ(CheckMenuItem(menu, 1, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(menu, 1, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
  EXPECT_TRUE(CheckMenuRadioItem(menu, 1, 3, 3, MF_BYCOMMAND));
  // By position, 0 to 2 covers commands 1 to 3. Position 1 (command 2) gets the mark, and command
  // 3's is cleared.
  EXPECT_TRUE(CheckMenuRadioItem(menu, 0, 2, 1, MF_BYPOSITION));  // item 2 now, item 3 cleared
  // 7 is outside 1 to 3, so nothing changes, as the walk below confirms.
  EXPECT_FALSE(CheckMenuRadioItem(menu, 1, 3, 7, MF_BYCOMMAND));
  EXPECT_EQ(Walk(menu), (std::vector<std::string>{"Item 1:1", "Item 2:2c", "Item 3:3"}));
  // The radio mark shows in GetMenuState as the MFT_RADIOCHECK bit.
  EXPECT_NE(GetMenuState(menu, 2, MF_BYCOMMAND) & MFT_RADIOCHECK, 0u);
  EXPECT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  DestroyMenu(menu);
}

TEST(Menus, RadioMarksByCommandReachIntoSubmenus) {
  HMENU bar = CreateMenu();
  HMENU view = CreatePopupMenu();
  for (UINT id : {22u, 23u, 24u}) AppendMenuA(view, MF_STRING, id, ("Item " + std::to_string(id)).c_str());
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
  // The bar holds only the View submenu. The lookup by command finds 23 there, and the range is
  // taken from that submenu.
  EXPECT_TRUE(CheckMenuRadioItem(bar, 22, 24, 23, MF_BYCOMMAND));
  EXPECT_EQ(Walk(view), (std::vector<std::string>{"Item 22:22", "Item 23:23c", "Item 24:24"}));
  EXPECT_FALSE(CheckMenuRadioItem(bar, 30, 32, 31, MF_BYCOMMAND));  // no such items
  DestroyMenu(bar);
}

}  // namespace
