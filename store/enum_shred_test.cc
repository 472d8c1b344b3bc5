/*
 * Tests TEnumShred on temporary machines. It covers which pairs are listed and in what order, the
 * type, icon and size filled at each Next, and Next, Skip, Reset, Clone and QueryInterface. It
 * also covers the cases with nothing to list. The fixture counts task-allocator blocks around each
 * test, so every ID handed out must be freed.
 */
#include "store/enum_shred.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "platform/com/task_allocator.h"
#include "store/bin_folders.h"
#include "testing/temp_machine.h"

namespace emberbox::store {
namespace {

using testing::MakeHostFolders;
using testing::TempMachine;
using testing::WriteHostFile;

class EnumShredTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    blocks_before_ = platform::TaskAllocatorBlocks();
  }
  void TearDown() override {
    EXPECT_EQ(platform::TaskAllocatorBlocks(), blocks_before_) << "a record or an item ID was not freed";
    CoUninitialize();
  }

  // Writes drive d's index and makes the stored files named in `stored` (relative to the bin folder).
  void Bin(char d, const std::string& index, std::initializer_list<const char*> stored) {
    // Drive C is taken as present; any other letter is added before the bin folders are prepared
    // on it.
    if (d != 'C') machine_.AddDrive(d);
    PrepareBinFolders();
    WriteHostFile(machine_.Host(d, "EMBERIZE/info.shr"), index);
    for (const char* name : stored) WriteHostFile(machine_.Host(d, std::string("EMBERIZE/") + name), "hello");
  }

  // Every item the enumerator hands out, one Next at a time; the IDs are freed.
  static std::vector<TShredItem> All(IEnumIDList* e) {
    std::vector<TShredItem> items;
    LPITEMIDLIST id = nullptr;
    // Starts at 7 so the final check proves the failing Next wrote 0 rather than leaving the value
    // alone.
    ULONG fetched = 7;
    while (e->Next(1, &id, &fetched) == S_OK) {
      EXPECT_EQ(fetched, 1u);
      // Each ID is one 1050-byte item, and the two bytes after it, the list's terminator, must be
      // zero.
      EXPECT_EQ(id->mkid.cb, 1050);
      EXPECT_EQ(reinterpret_cast<const BYTE*>(id)[1050] | reinterpret_cast<const BYTE*>(id)[1051], 0);
      TShredItem item;
      EXPECT_TRUE(ReadBinItemId(id, &item));
      items.push_back(item);
      CoTaskMemFree(id);
    }
    EXPECT_EQ(fetched, 0u);
    return items;
  }

  TempMachine machine_;
  SIZE_T blocks_before_ = 0;
};

TEST_F(EnumShredTest, ListsLivePairsByDriveThenFileOrderEachStoredPathOnce) {
  Bin('C',
      "C:\\Docs\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n"
      "C:\\gone.txt\r\nC:\\EMBERIZE\\C2.txt\r\n"
      "C:\\RECYCLED\\report.txt\r\nC:\\EMBERIZE\\C3.txt\r\n"
      "C:\\twice.txt\r\nc:\\emberize\\c1.TXT\r\n"
      "C:\\" + std::string(300, 'x') + "\r\nC:\\EMBERIZE\\C3.txt\r\n"
      "C:\\lone.txt\r\n",
      {"C1.txt", "C3.txt"});
  Bin('D', "D:\\d.txt\r\nD:\\EMBERIZE\\D1.txt", {"D1.txt"});
  TEnumShred* e = TEnumShred::Create();
  ASSERT_NE(e, nullptr);
  // Create hands out the object without a reference. This AddRef makes the count 1, so the Release
  // at the end returns 0 and frees it.
  e->AddRef();
  // Items sent after the enumerator was made are not in its snapshot.
  WriteHostFile(machine_.Host('C', "EMBERIZE/C4.txt"), "late");
  // Both the new file and the rewritten index come after Create, so neither shows up.
  WriteHostFile(machine_.Host('C', "EMBERIZE/info.shr"), "C:\\late.txt\r\nC:\\EMBERIZE\\C4.txt\r\n");

  std::vector<TShredItem> items = All(e);
  // Of the index's entries only a.txt, report.txt and D's pair are expected. The pair whose item
  // is missing, the repeated stored paths and the unpaired last line give nothing.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_STREQ(items[0].OriginalPath, "C:\\Docs\\a.txt");
  EXPECT_STREQ(items[0].StoredPath, "C:\\EMBERIZE\\C1.txt");
  EXPECT_STREQ(items[0].DisplayName, "a.txt");
  // Five bytes, the length of "hello".
  EXPECT_EQ(items[0].Size, 5);
  EXPECT_STREQ(items[1].DisplayName, "report.txt");
  EXPECT_STREQ(items[2].StoredPath, "D:\\EMBERIZE\\D1.txt");
  EXPECT_EQ(e->Release(), 0u);
}

TEST_F(EnumShredTest, FillsTypeIconAndSizeAtEveryNext) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".qz", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  // The sizes 7 and 11 include the terminating NUL of "qzfile" and "Quiz Sheet".
  RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>("qzfile"), 7);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "qzfile", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>("Quiz Sheet"), 11);
  RegCloseKey(key);

  Bin('C',
      "C:\\Folder\r\nC:\\EMBERIZE\\C1\r\n"
      "C:\\big.iso\r\nC:\\EMBERIZE\\C2.iso\r\n"
      "C:\\q.qz\r\nC:\\EMBERIZE\\C3.qz\r\n"
      "C:\\w.wqx\r\nC:\\EMBERIZE\\C4.wqx\r\n",
      {"C3.qz", "C4.wqx"});
  MakeHostFolders(machine_.Host('C', "EMBERIZE/C1"));
  WriteHostFile(machine_.Host('C', "EMBERIZE/C2.iso"), "");
  // The size is 2^32 + 10 bytes, so the record's 32-bit size keeps only 10.
  std::filesystem::resize_file(machine_.Host('C', "EMBERIZE/C2.iso"), (std::uint64_t{1} << 32) + 10);

  TEnumShred* e = TEnumShred::Create();
  e->AddRef();
  std::vector<TShredItem> items = All(e);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_STREQ(items[0].TypeName, "File Folder");
  EXPECT_EQ(items[0].Size, -1);
  EXPECT_EQ(items[1].Size, 10);  // the low 32 bits
  EXPECT_STREQ(items[2].TypeName, "Quiz Sheet");
  // An extension with no registered class is named by its upper-cased extension followed by "
  // File".
  EXPECT_STREQ(items[3].TypeName, "WQX File");
  EXPECT_NE(items[0].IconIndex, items[3].IconIndex);

  // An item that vanishes after the snapshot is still handed out, as missing.
  std::filesystem::remove(machine_.Host('C', "EMBERIZE/C3.qz"));
  ASSERT_EQ(e->Reset(), S_OK);
  items = All(e);
  ASSERT_EQ(items.size(), 4u);
  // After Reset the removed item reads as missing, with size -1. Its type name is still taken from
  // the registry.
  EXPECT_EQ(items[2].Size, -1);
  EXPECT_STREQ(items[2].TypeName, "Quiz Sheet");
  e->Release();
}

TEST_F(EnumShredTest, NextSkipResetClone) {
  Bin('C',
      "C:\\1\r\nC:\\EMBERIZE\\C1\r\nC:\\2\r\nC:\\EMBERIZE\\C2\r\nC:\\3\r\nC:\\EMBERIZE\\C3\r\n",
      {"C1", "C2", "C3"});
  TEnumShred* e = TEnumShred::Create();
  e->AddRef();

  // Next hands out one item whatever it is asked for.
  LPITEMIDLIST ids[5] = {};
  ULONG fetched = 0;
  // Asked for five, it gives one, and the rest of the array is untouched.
  EXPECT_EQ(e->Next(5, ids, &fetched), S_OK);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(ids[1], nullptr);
  CoTaskMemFree(ids[0]);

  struct Case {
    ULONG skip;
    HRESULT result;
    const char* next;  // the original path Next gives afterwards; null for S_FALSE
  } cases[] = {{0, S_OK, "C:\\1"}, {2, S_OK, "C:\\3"}, {3, S_OK, nullptr}, {5, S_FALSE, nullptr}};
  for (const Case& c : cases) {
    e->Reset();
    EXPECT_EQ(e->Skip(c.skip), c.result) << c.skip;
    LPITEMIDLIST id = nullptr;
    HRESULT next = e->Next(1, &id, nullptr);
    if (c.next) {
      ASSERT_EQ(next, S_OK) << c.skip;
      TShredItem item;
      ReadBinItemId(id, &item);
      EXPECT_STREQ(item.OriginalPath, c.next);
      CoTaskMemFree(id);
    } else {
      EXPECT_EQ(next, S_FALSE) << c.skip;
      EXPECT_EQ(id, nullptr);
    }
  }

  // Preset to a non-null value to show that Clone clears it.
  IEnumIDList* clone = reinterpret_cast<IEnumIDList*>(1);
  EXPECT_EQ(e->Clone(&clone), E_NOTIMPL);
  EXPECT_EQ(clone, nullptr);
  IUnknown* unknown = nullptr;
  EXPECT_EQ(e->QueryInterface(IID_IEnumIDList, reinterpret_cast<void**>(&unknown)), S_OK);
  unknown->Release();
  // The object answers only for IUnknown and IEnumIDList, so a class-factory request gets
  // E_NOINTERFACE.
  EXPECT_EQ(e->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&unknown)), E_NOINTERFACE);
  e->Release();
}

TEST_F(EnumShredTest, NothingToListIsAnEmptyList) {
  struct Case {
    const char* name;
    std::function<void(TempMachine&)> arrange;
  } cases[] = {
      {"no fixed drive", [](TempMachine& m) { m.AddDrive('C', "removable"); }},
      {"an empty index", [](TempMachine&) { PrepareBinFolders(); }},
      {"no index", [](TempMachine& m) {
         PrepareBinFolders();
         std::filesystem::remove(m.Host('C', "EMBERIZE/info.shr"));
         // A stored item with no index line is not listed.
         WriteHostFile(m.Host('C', "EMBERIZE/C1"), "unlisted");
       }},
  };
  for (const Case& c : cases) {
    TempMachine machine;
    c.arrange(machine);
    TEnumShred* e = TEnumShred::Create();
    e->AddRef();
    LPITEMIDLIST id = nullptr;
    ULONG fetched = 9;
    EXPECT_EQ(e->Next(1, &id, &fetched), S_FALSE) << c.name;
    EXPECT_EQ(fetched, 0u) << c.name;
    e->Release();
  }
}

}  // namespace
}  // namespace emberbox::store
