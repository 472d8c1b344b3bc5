/*
 * Tests the shell link object through CoCreateInstance and its two interfaces, and checks saved
 * bytes with a separate reader of the published format. The fixture gives each test a temporary
 * machine with a C:\Links folder and COM initialized. SaveLink builds and saves a link whose
 * target is kIdList. The tests round-trip a save, load hand-built files and damaged copies of one,
 * and make each step of a save fail to check that the old link survives.
 */
#include "platform/shell/shell_link.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/fault_injection.h"
#include "platform/com/task_allocator.h"
#include "testing/shell_link_reader.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::ReadHostFile;
using testing::ShellLinkFile;
using testing::WriteHostFile;

// A two-item ID list: "ab" and "xyz".
const std::string kIdList("\x04\x00" "ab" "\x05\x00" "xyz" "\x00\x00", 11);

class ShellLinkTest : public ::testing::Test {
 protected:
  // COM must be initialized before Create calls CoCreateInstance, and the Links folder is where
  // every test saves its link.
  void SetUp() override {
    CoInitialize(nullptr);
    testing::MakeHostFolders(machine_.Host('C', "Links"));
  }
  void TearDown() override { CoUninitialize(); }

  // A new link object with both interfaces.
  void Create(IShellLinkA** link, IPersistFile** file) {
    // The link is created by its class alone, and its IPersistFile comes from QueryInterface on
    // the same object, so the caller releases both.
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(link)),
              S_OK);
    ASSERT_EQ((*link)->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file)), S_OK);
  }

  // Save's result is returned unchecked so the failure test can inspect it; both interfaces are
  // released whatever it was.
  HRESULT SaveLink(const std::string& description, const char16_t* path) {
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    Create(&link, &file);
    link->SetDescription(description.c_str());
    link->SetIDList(reinterpret_cast<LPCITEMIDLIST>(kIdList.data()));
    HRESULT hr = file->Save(path, FALSE);
    file->Release();
    link->Release();
    return hr;
  }

  std::string LinkBytes() { return ReadHostFile(machine_.Host('C', "Links/a.lnk")); }

  testing::TempMachine machine_;
};

TEST_F(ShellLinkTest, SavesTheShellLinkFormatAndLoadsItBack) {
  const std::string description = "vantrel Technologies File Emberbox \xC3\x9C \xE2\x82\xAC";  // Ü €
  ASSERT_EQ(SaveLink("first", u"C:\\Links\\a.lnk"), S_OK);
  ASSERT_EQ(SaveLink(description, u"C:\\Links\\a.lnk"), S_OK);  // replaces the first

  const ShellLinkFile read = testing::ReadShellLinkFile(LinkBytes());
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.header_size, 0x4Cu);
  EXPECT_EQ(read.link_clsid, "{00021401-0000-0000-C000-000000000046}");
  // Only the description was set, so the name bit is the only string flag beside the ID-list and
  // Unicode bits.
  EXPECT_EQ(read.link_flags, testing::kHasLinkTargetIDList | testing::kHasName | testing::kIsUnicode);
  EXPECT_EQ(read.items, (std::vector<std::string>{"ab", "xyz"}));
  EXPECT_FALSE(read.has_link_info);
  EXPECT_EQ(read.strings[0], description);
  EXPECT_EQ(read.file_attributes, 0u);
  EXPECT_EQ(read.creation_time + read.access_time + read.write_time + read.file_size, 0u);
  EXPECT_EQ(read.icon_index, 0);
  EXPECT_EQ(read.show_command, 1u);  // SW_SHOWNORMAL
  EXPECT_EQ(read.hot_key, 0);
  EXPECT_TRUE(read.reserved_zero);
  EXPECT_TRUE(read.extra_block_signatures.empty());
  EXPECT_TRUE(read.terminal_block);
  EXPECT_EQ(read.trailing_bytes, 0u);
  // One file: the temporary the save went through is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(machine_.Host('C', "Links")), {}), 1);

  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  Create(&link, &file);
  // The path differs from the saved one only in case, and the load is expected to reach the same
  // file.
  ASSERT_EQ(file->Load(u"c:\\links\\A.LNK", STGM_READ), S_OK);
  LPITEMIDLIST list = nullptr;
  ASSERT_EQ(link->GetIDList(&list), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(list), ILGetSize(list)), kIdList);
  CoTaskMemFree(list);
  char text[MAX_PATH];
  EXPECT_EQ(link->GetDescription(text, sizeof text), S_OK);
  EXPECT_EQ(std::string(text), description);
  // A buffer of 8 holds the 7 characters of "vantrel" plus the NUL.
  EXPECT_EQ(link->GetDescription(text, 8), S_OK);
  EXPECT_EQ(std::string(text), "vantrel");  // cut to the buffer, NUL included
  EXPECT_EQ(link->GetPath(text, sizeof text, nullptr, 0), S_FALSE);  // an ID list has no path
  EXPECT_EQ(std::string(text), "");
  EXPECT_EQ(link->SetPath("C:\\Links"), E_NOTIMPL);
  file->Release();
  link->Release();
}

// Links written by other hands: ANSI strings, a LinkInfo, extra data. Then damaged copies of one.
TEST_F(ShellLinkTest, LoadReadsTheWholeFormatAndRefusesWhatRunsPastTheEnd) {
  std::string other(0x4C, '\0');
  const unsigned char header[] = {0x4C, 0, 0, 0, 0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  other.replace(0, sizeof header, reinterpret_cast<const char*>(header), sizeof header);
  // Byte 20 begins the link flags, and without the Unicode bit 0x80 the strings below are read as
  // ANSI.
  other[20] = 0x1 | 0x2 | 0x4 | 0x20;  // ID list, LinkInfo, name, arguments; ANSI
  // The size 0x0B is kIdList's 11 bytes: 2+2 for "ab", 2+3 for "xyz", and the 2-byte terminator.
  other += std::string("\x0B\x00", 2) + kIdList;
  other += std::string("\x08\x00\x00\x00" "info", 8);                          // a LinkInfo of 8 bytes
  other += std::string("\x04\x00" "desc" "\x02\x00" "-x", 10);                 // two ANSI strings
  // The block's 12 bytes are its size, its signature and four bytes of data; the loader must step
  // over it.
  other += std::string("\x0C\x00\x00\x00" "\x03\x00\x00\xA0" "blob", 12);      // an extra block
  other += std::string(4, '\0');

  struct Case {
    const char* what;
    std::string bytes;
    HRESULT expected;
  };
  std::string wrong_class = other;
  wrong_class[4] = 0x02;
  std::string long_item = other;
  // Offset 0x4C holds the list's 2-byte size, so 0x4E is the first item's size, now 32 against an
  // 11-byte list.
  long_item[0x4C + 2] = 0x20;  // the first item claims more than the list holds
  // 0x4C + 6 stops four bytes into the ID list. 0x4C + 13 + 8 + 4 passes the list and the LinkInfo
  // and stops inside "desc". Dropping 8 bytes removes the terminal block and half of the extra
  // block. A missing terminal block alone is accepted.
  const Case cases[] = {
      {"another writer's link", other, S_OK},
      {"no terminal block", other.substr(0, other.size() - 4), S_OK},
      {"cut inside the header", other.substr(0, 0x4B), E_FAIL},
      {"cut inside the ID list", other.substr(0, 0x4C + 6), E_FAIL},
      {"cut inside a string", other.substr(0, 0x4C + 13 + 8 + 4), E_FAIL},
      {"cut inside an extra block", other.substr(0, other.size() - 8), E_FAIL},
      {"another class", wrong_class, E_FAIL},
      {"an item past its list", long_item, E_FAIL},
      {"empty", "", E_FAIL},
  };
  for (const Case& c : cases) {
    WriteHostFile(machine_.Host('C', "Links/a.lnk"), c.bytes);
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    Create(&link, &file);
    EXPECT_EQ(file->Load(u"C:\\Links\\a.lnk", STGM_READ), c.expected) << c.what;
    char text[MAX_PATH] = "unset";
    link->GetArguments(text, sizeof text);
    // The cut extra block comes after both strings, yet it still leaves no arguments: a refused
    // file keeps nothing that was read.
    EXPECT_EQ(std::string(text), c.expected == S_OK ? "-x" : "") << c.what;
    file->Release();
    link->Release();
  }
}

TEST_F(ShellLinkTest, ASaveThatFailsLeavesTheOldLinkAndNoTemporaryFile) {
  ASSERT_EQ(SaveLink("old", u"C:\\Links\\a.lnk"), S_OK);
  const std::string old = LinkBytes();
  // Each hook fails the first such step of the next save, and it is cleared before the bytes are
  // read back. Whichever step failed, the old bytes and a single file must remain.
  for (FaultPoint point : {FaultPoint::kCreate, FaultPoint::kWrite, FaultPoint::kFlush, FaultPoint::kRename}) {
    SetFaultHook(FailNth(point, 1));
    EXPECT_TRUE(FAILED(SaveLink("new", u"C:\\Links\\a.lnk"))) << static_cast<int>(point);
    SetFaultHook({});
    EXPECT_EQ(LinkBytes(), old) << static_cast<int>(point);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(machine_.Host('C', "Links")), {}), 1);
  }
  // A missing folder is reported as ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(SaveLink("new", u"C:\\No such folder\\a.lnk"), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
}

}  // namespace
}  // namespace emberbox::platform
