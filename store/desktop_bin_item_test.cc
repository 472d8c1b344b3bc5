/*
 * Checks FindBinItemID on a temporary machine. With only a plain file on the desktop, it finds
 * nothing. After two namespace entries are registered, each named after the bin in a different
 * letter case, it returns the one enumerated first.
 */
#include "store/desktop_bin_item.h"

#include <gtest/gtest.h>

#include <string>

#include "store/class_ids.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell_desktop.h"
#include "platform/com/task_allocator.h"
#include "testing/temp_machine.h"

namespace emberbox::store {
namespace {

// A desktop namespace entry for `clsid` named `name`, as registration writes one.
void AddNamespaceItem(const std::string& clsid, const std::string& name) {
  // Each entry is written twice: once under the class's CLSID key and once under the desktop
  // namespace key. Both writes set the same name as the default value.
  for (auto [hive, key] : {std::pair{HKEY_CLASSES_ROOT, "CLSID\\" + clsid},
                           std::pair{HKEY_LOCAL_MACHINE, std::string(platform::kDesktopNamespaceKey) + "\\" + clsid}}) {
    HKEY handle;
    ASSERT_EQ(RegCreateKeyExA(hive, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    // The size counts the terminating NUL, as a REG_SZ value needs.
    RegSetValueExA(handle, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                   static_cast<DWORD>(name.size() + 1));
    RegCloseKey(handle);
  }
}

TEST(FindBinItemIDTest, TheFirstDesktopItemOfTheBinsNameInAnyCase) {
  testing::TempMachine machine;
  testing::MakeHostFolders(machine.home() + "/Desktop");
  testing::WriteHostFile(machine.home() + "/Desktop/notes.txt", "a file on the desktop");
  EXPECT_EQ(FindBinItemID(), nullptr);  // not registered: no bin on the desktop
  AddNamespaceItem(kEmberboxFolderClsid, "Emberbox");
  const char* other = "{00000000-0000-0000-0000-0000000000AA}";  // enumerated before the bin
  AddNamespaceItem(other, "eMbErBoX");
  LPITEMIDLIST bin = FindBinItemID();
  ASSERT_NE(bin, nullptr);
  // The other class's ID comes back, not the bin's own. The first item in desktop order wins, and
  // the differing letter case does not stop the match.
  EXPECT_EQ(platform::ReadDesktopItem(bin).value, other);
  CoTaskMemFree(bin);
}

}  // namespace
}  // namespace emberbox::store
