/*
 * Tests that a profile write keeps unrelated sections, keys, spellings and file attributes. They
 * also check that a null key lists and a null section removes, that unwritable targets fail with
 * the right error, and that reads truncate and strip quotes as Win32 does.
 */
#include "platform/files/profile.h"

#include <gtest/gtest.h>

#include "platform/files/file_attributes.h"
#include "platform/base/last_error.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::ReadHostFile;
using testing::TempMachine;
using testing::WriteHostFile;

std::string Get(const char* section, const char* key, const char* file) {
  char buffer[256];
  GetPrivateProfileStringA(section, key, "<none>", buffer, sizeof buffer, file);
  return buffer;
}

TEST(ProfileTest, WritesKeepOtherSectionsAndKeys) {
  TempMachine machine;
  std::string host = machine.Host('C', "desktop.ini");
  WriteHostFile(host, "[Other]\r\nA=1\r\n\r\n[.ShellClassInfo]\r\nIconFile=x.ico\r\nclsid=old\r\n");
  // Attributes are set before the write, so the check after it shows they survive the file's
  // replacement.
  ASSERT_TRUE(SetFileAttributesA("C:\\desktop.ini", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(WritePrivateProfileStringA(".ShellClassInfo", "CLSID", "{NEW}", "C:\\desktop.ini"));
  // Only the clsid line changes: the blank line, the other section and the spelling "clsid" all
  // stay.
  EXPECT_EQ(ReadHostFile(host),
            "[Other]\r\nA=1\r\n\r\n[.ShellClassInfo]\r\nIconFile=x.ico\r\nclsid={NEW}\r\n");  // the key keeps its spelling
  // The file was replaced, its attributes were kept.
  EXPECT_EQ(GetFileAttributesA("C:\\desktop.ini"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(Get(".shellclassinfo", "clsid", "C:\\desktop.ini"), "{NEW}");
  EXPECT_EQ(Get("Other", "B", "C:\\desktop.ini"), "<none>");

  // Missing file and section are created; null value removes a key, null key a section.
  ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "v", "C:\\new.ini"));
  EXPECT_EQ(ReadHostFile(machine.Host('C', "new.ini")), "[S]\r\nK=v\r\n");
  ASSERT_TRUE(WritePrivateProfileStringA("S", "K2", "w", "C:\\new.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("S", "K", nullptr, "C:\\new.ini"));
  EXPECT_EQ(ReadHostFile(machine.Host('C', "new.ini")), "[S]\r\nK2=w\r\n");
  ASSERT_TRUE(WritePrivateProfileStringA("Other", nullptr, nullptr, "C:\\desktop.ini"));
  EXPECT_EQ(Get("Other", "A", "C:\\desktop.ini"), "<none>");

  // Listing keys and sections.
  char list[64];
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof list, "C:\\new.ini");
  // The count covers "S" and its NUL but not the list's final NUL.
  EXPECT_EQ(std::string(list, n), std::string("S\0", 2));

  // Where the file cannot be written, nothing changes.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "v", "C:\\none\\x.ini"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(SetFileAttributesA("C:\\new.ini", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "v", "C:\\new.ini"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(ProfileTest, ReadTruncatesLikeWin32) {
  TempMachine machine;
  WriteHostFile(machine.Host('C', "a.ini"), "[s]\nkey = \"quoted value\"\n");
  char buffer[7];
  // Blanks around '=' are trimmed and the matching quotes removed; the 7-byte buffer then holds 6
  // characters of "quoted value".
  EXPECT_EQ(GetPrivateProfileStringA("s", "key", "", buffer, sizeof buffer, "C:\\a.ini"), 6u);
  EXPECT_STREQ(buffer, "quoted");
  // A missing file reads as empty, so the default is copied and its length returned.
  EXPECT_EQ(GetPrivateProfileStringA("s", "none", "dflt", buffer, sizeof buffer, "C:\\missing.ini"), 4u);
  EXPECT_STREQ(buffer, "dflt");
}

}  // namespace
}  // namespace emberbox::platform
