#include "settings/integration_switches.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/class_ids.h"
#include "platform/base/fault_injection.h"
#include "platform/com/com.h"
#include "platform/com/com_object.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell_desktop.h"
#include "platform/shell/shell_folders.h"
#include "platform/com/task_allocator.h"
#include "store/desktop_bin_item.h"
#include "testing/shell_link_reader.h"
#include "testing/temp_machine.h"

namespace emberbox::settings {
namespace {

using testing::HostExists;
using testing::ReadHostFile;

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
  // Another program's handler beside ours.
  const std::string other = "*\\ShellEx\\ContextMenuHandlers\\Other";
  ASSERT_TRUE(platform::CreateRegKey(HKEY_CLASSES_ROOT, other, "", "{other}"));
  for (int i = 0; i < 2; ++i) {  // off twice: the second finds nothing and says nothing either
    error = "untouched";
    SwitchFileMenuHandler(false, &error);
    EXPECT_EQ(error, "untouched") << i;
    EXPECT_EQ(Handler("*"), "");
    EXPECT_EQ(Handler("Folder"), "");
    EXPECT_EQ(platform::ReadStringValue(HKEY_CLASSES_ROOT, other), "{other}") << "off removes our handler alone";
  }
  // A registry that refuses the first key: the second is not written either, and the caller is told.
  platform::SetFaultHook(platform::FailNth(platform::FaultPoint::kRegistry, 1));
  EXPECT_FALSE(SwitchFileMenuHandler(true, &error));
  platform::SetFaultHook({});
  EXPECT_EQ(error, "Error creating system registry entry");
  EXPECT_EQ(Handler("Folder"), "");
}

// A machine whose bin is on the desktop, as registration puts it there.
class SwitchSendToShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override { CoInitialize(nullptr); }
  void TearDown() override { CoUninitialize(); }

  static void SetValue(HKEY root, const std::string& key, const char* name, const std::string& value) {
    HKEY handle;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(handle);
  }
  static void PutBinOnDesktop() {
    SetValue(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kEmberboxFolderClsid, "", "Emberbox");
    SetValue(HKEY_LOCAL_MACHINE, std::string(platform::kDesktopNamespaceKey) + "\\" + kEmberboxFolderClsid, "",
             "Emberbox");
  }
  std::string Link(const char* relative) { return machine_.Host('C', relative); }

  testing::TempMachine machine_;
};

TEST_F(SwitchSendToShortcutTest, OnSavesALinkToTheBinOnceOffDeletesIt) {
  PutBinOnDesktop();
  testing::MakeHostFolders(Link("SendTo"));
  SetValue(HKEY_CURRENT_USER, platform::kShellFoldersKey, "SendTo", "C:\\SendTo\\");  // no second backslash
  std::string error;
  for (int i = 0; i < 2; ++i) {  // on twice: one file, rewritten
    ASSERT_TRUE(SwitchSendToShortcut(true, &error)) << error;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Link("SendTo")), {}), 1);
  }
  const testing::ShellLinkFile link = testing::ReadShellLinkFile(ReadHostFile(Link("SendTo/Emberbox.lnk")));
  ASSERT_EQ(link.error, "");
  EXPECT_EQ(link.link_flags, testing::kHasLinkTargetIDList | testing::kHasName | testing::kIsUnicode);
  EXPECT_EQ(link.strings[0], "vantrel Technologies File Emberbox");
  LPITEMIDLIST bin = store::FindBinItemID();
  ASSERT_NE(bin, nullptr);
  ASSERT_EQ(link.items.size(), 1u);
  EXPECT_EQ(link.items[0], std::string(reinterpret_cast<const char*>(bin) + 2, ILGetSize(bin) - 4));
  CoTaskMemFree(bin);

  testing::WriteHostFile(Link("SendTo/Mail Recipient.lnk"), "another shortcut");
  for (int i = 0; i < 2; ++i) {  // off twice: the second finds nothing and says nothing either
    error = "untouched";
    SwitchSendToShortcut(false, &error);
    EXPECT_EQ(error, "untouched") << i;
    EXPECT_FALSE(HostExists(Link("SendTo/Emberbox.lnk")));
    EXPECT_EQ(ReadHostFile(Link("SendTo/Mail Recipient.lnk")), "another shortcut") << "off removes our shortcut alone";
  }
}

TEST_F(SwitchSendToShortcutTest, WithoutTheBinOnTheDesktopNothingHappens) {
  testing::MakeHostFolders(Link("SendTo"));
  SetValue(HKEY_CURRENT_USER, platform::kShellFoldersKey, "SendTo", "C:\\SendTo");
  std::string error;
  EXPECT_TRUE(SwitchSendToShortcut(true, &error)) << error;
  EXPECT_FALSE(HostExists(Link("SendTo/Emberbox.lnk")));
}

// Where the shortcut goes when the shell names no Send To folder: the old default folder without the
// key; "\Emberbox.lnk", which names no drive here and so is not saved, without the value.
TEST_F(SwitchSendToShortcutTest, WithoutTheShellFoldersTheOldDefaultFolder) {
  PutBinOnDesktop();
  testing::MakeHostFolders(Link("WINDOWS/SENDTO"));
  std::string error;
  ASSERT_TRUE(SwitchSendToShortcut(true, &error)) << error;
  EXPECT_TRUE(HostExists(Link("WINDOWS/SENDTO/Emberbox.lnk")));
  SetValue(HKEY_CURRENT_USER, platform::kShellFoldersKey, "Desktop", "C:\\Desktop");  // the key, no SendTo
  SwitchSendToShortcut(false, &error);
  EXPECT_TRUE(HostExists(Link("WINDOWS/SENDTO/Emberbox.lnk")));  // not where the shortcut is looked for now
  ASSERT_TRUE(SwitchSendToShortcut(true, &error)) << error;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(machine_.DriveFolder('C')), {}), 1);  // WINDOWS
}

TEST_F(SwitchSendToShortcutTest, OnFailsWhenNoShellLinkCanBeMade) {
  PutBinOnDesktop();
  CoUninitialize();  // a thread without COM cannot create the link object
  std::string error;
  EXPECT_FALSE(SwitchSendToShortcut(true, &error));
  EXPECT_NE(error.find("CoInitialize has not been called"), std::string::npos) << error;
  CoInitialize(nullptr);
}

}  // namespace
}  // namespace emberbox::settings
