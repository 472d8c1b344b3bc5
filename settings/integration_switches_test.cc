#include "settings/integration_switches.h"

#include <gtest/gtest.h>

#include <string>

#include "module/class_ids.h"
#include "platform/fault_injection.h"
#include "platform/registry.h"
#include "testing/temp_machine.h"

namespace emberbox::settings {
namespace {

using testing::HostExists;
using testing::WriteHostFile;

std::string Handler(const char* kind) {
  return platform::ReadStringValue(HKEY_CLASSES_ROOT,
                                   std::string(kind) + "\\ShellEx\\ContextMenuHandlers\\" + kShredFileMenuClsid);
}

TEST(SwitchFileMenuHandlerTest, OnWritesBothHandlerKeysOffRemovesThem) {
  testing::TempMachine machine;
  std::string error;
  ASSERT_TRUE(SwitchFileMenuHandler(true, &error)) << error;
  EXPECT_EQ(Handler("*"), kShredFileMenuClsid);
  EXPECT_EQ(Handler("Folder"), kShredFileMenuClsid);
  for (int i = 0; i < 2; ++i) {  // off twice: silent
    EXPECT_TRUE(SwitchFileMenuHandler(false, &error));
    EXPECT_EQ(Handler("*"), "");
    EXPECT_EQ(Handler("Folder"), "");
  }
  // A registry that refuses the first key: the second is not written either, and the caller is told.
  platform::SetFaultHook(platform::FailNth(platform::FaultPoint::kRegistry, 1));
  EXPECT_FALSE(SwitchFileMenuHandler(true, &error));
  platform::SetFaultHook({});
  EXPECT_EQ(error, "Error creating system registry entry");
  EXPECT_EQ(Handler("Folder"), "");
}

TEST(SwitchSendToShortcutTest, OffDeletesTheShortcutOnIsNoSilentSuccess) {
  testing::TempMachine machine;
  testing::MakeHostFolders(machine.Host('C', "SendTo"));
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char folder[] = "C:\\SendTo\\";  // ends in a backslash: none is added
  RegSetValueExA(key, "SendTo", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), sizeof folder);
  RegCloseKey(key);
  WriteHostFile(machine.Host('C', "SendTo/Emberbox.lnk"), "link");
  std::string error;
  EXPECT_TRUE(SwitchSendToShortcut(false, &error));
  EXPECT_FALSE(HostExists(machine.Host('C', "SendTo/Emberbox.lnk")));
  EXPECT_TRUE(SwitchSendToShortcut(false, &error));  // nothing there: silent
  EXPECT_FALSE(SwitchSendToShortcut(true, &error));
  EXPECT_NE(error.find("Send To shortcut cannot be made"), std::string::npos) << error;
}

}  // namespace
}  // namespace emberbox::settings
