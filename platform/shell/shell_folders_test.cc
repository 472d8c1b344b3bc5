/*
 * Runs EnsureShellFolders against temporary machines. One test checks that folders on a drive are
 * named only where the user named none. The other checks that folders outside every drive are
 * still made but leave the Shell Folders key absent.
 */
#include "platform/shell/shell_folders.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

std::string Named(const char* name) { return ReadStringValue(HKEY_CURRENT_USER, kShellFoldersKey, name); }

TEST(ShellFoldersTest, FoldersOnADriveAreNamedWhereTheUserHasNotNamedThem) {
  testing::TempMachine machine;
  // Mapping M: onto the machine home makes the home's Desktop read back as M:\Desktop.
  const std::string drives = "C: " + machine.DriveFolder('C') + " fixed;M: " + machine.home() + " fixed";
  setenv("EMBERBOX_DRIVES", drives.c_str(), 1);
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kShellFoldersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char mine[] = "C:\\Mine";
  // `sizeof mine` includes the NUL, as a REG_SZ value's size should.
  RegSetValueExA(key, "SendTo", 0, REG_SZ, reinterpret_cast<const BYTE*>(mine), sizeof mine);
  RegCloseKey(key);

  EnsureShellFolders();
  EXPECT_EQ(Named("Desktop"), "M:\\Desktop");
  EXPECT_EQ(Named("SendTo"), "C:\\Mine");  // the user's own choice stays
  EXPECT_TRUE(testing::HostExists(machine.home() + "/Desktop"));
  EXPECT_TRUE(testing::HostExists(machine.home() + "/SendTo"));
}

TEST(ShellFoldersTest, FoldersOutsideEveryDriveAreNotNamed) {
  // With no M: mapping, the home has no Windows path.
  testing::TempMachine machine;  // its machine folder lies beside drive C:, not in it
  EnsureShellFolders();
  EXPECT_TRUE(testing::HostExists(machine.home() + "/SendTo"));
  HKEY key;
  // The key was never created, since no folder got a value.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kShellFoldersKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace emberbox::platform
