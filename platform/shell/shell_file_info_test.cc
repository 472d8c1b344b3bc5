/*
 * Checks SHGetFileInfoA's type names and icon indexes with SHGFI_USEFILEATTRIBUTES, so none of the
 * paths has to exist. Each test builds a testing::TempMachine before it writes registry classes or
 * asks for icons.
 */
#include "platform/shell/shell_file_info.h"

#include <gtest/gtest.h>

#include "platform/files/file_attributes.h"
#include "platform/shell/image_list.h"
#include "platform/registry/registry.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

// Sets a key's default value under HKEY_CLASSES_ROOT. The length counts the terminating NUL. A
// failed ASSERT returns from this helper only, not from the test.
void SetDefault(const char* key_path, const char* value) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
  RegCloseKey(key);
}

// SHGFI_USEFILEATTRIBUTES makes the given attributes decide between folder and file. The icon is
// destroyed because the tests only read the type name and the index.
SHFILEINFOA Look(const char* path, DWORD attributes) {
  SHFILEINFOA info;
  EXPECT_NE(SHGetFileInfoA(path, attributes, &info, sizeof info,
                           SHGFI_TYPENAME | SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON),
            0u);
  if (info.hIcon) DestroyIcon(info.hIcon);
  return info;
}

TEST(SHGetFileInfoTest, TypeNamesByRegistryThenMimeThenExtension) {
  testing::TempMachine machine;
  SetDefault(".txt", "txtfile");
  SetDefault("txtfile", "Text Document");
  SetDefault(".long", "longfile");
  // 120 characters, which LookOfName cuts to 79, as the last case expects.
  SetDefault("longfile", std::string(120, 'L').c_str());
  struct Case {
    const char* path;
    DWORD attributes;
    std::string type;
  } cases[] = {
      {"C:\\EMBERIZE\\C1.txt", FILE_ATTRIBUTE_NORMAL, "Text Document"},   // the registry's class first
      {"C:\\EMBERIZE\\C1.TXT", FILE_ATTRIBUTE_ARCHIVE, "Text Document"},  // extensions ignore case
      {"C:\\EMBERIZE\\C2.zzq", FILE_ATTRIBUTE_NORMAL, "ZZQ File"},
      {"C:\\EMBERIZE\\C3", FILE_ATTRIBUTE_NORMAL, "File"},
      {"C:\\EMBERIZE\\C4.txt", FILE_ATTRIBUTE_DIRECTORY, "File Folder"},  // judged by the attributes given
      {"C:\\EMBERIZE\\C5.long", FILE_ATTRIBUTE_NORMAL, std::string(79, 'L')},
  };
  for (const Case& c : cases) EXPECT_EQ(Look(c.path, c.attributes).szTypeName, c.type) << c.path;
}

TEST(SHGetFileInfoTest, SharedMimeInfoDescribesKnownExtensions) {
  testing::TempMachine machine;
  // This depends on shared-mime-info being installed. It passes when the description names PNG
  // instead of being the "PNG File" fallback.
  std::string type = Look("C:\\x.png", FILE_ATTRIBUTE_NORMAL).szTypeName;
  EXPECT_NE(type, "PNG File");
  EXPECT_NE(type.find("PNG"), std::string::npos) << type;
}

TEST(SHGetFileInfoTest, IconIndexesAreStable) {
  testing::TempMachine machine;
  int folder = Look("C:\\a", FILE_ATTRIBUTE_DIRECTORY).iIcon;
  int png = Look("C:\\a.png", FILE_ATTRIBUTE_NORMAL).iIcon;
  EXPECT_EQ(folder, kClosedFolderIconIndex);
  EXPECT_NE(png, folder);
  // ".PNG" gets the same index because the MIME lookup lowercases the extension, and one icon name
  // always maps to one index.
  EXPECT_EQ(Look("C:\\other.PNG", FILE_ATTRIBUTE_NORMAL).iIcon, png);
  EXPECT_EQ(SystemIconName(png), "image-png");
}

}  // namespace
}  // namespace emberbox::platform
