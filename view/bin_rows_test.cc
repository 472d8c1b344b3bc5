#include "view/bin_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/bin_folders.h"
#include "testing/temp_machine.h"

namespace emberbox::view {
namespace {

using testing::TempMachine;
using testing::WriteHostFile;

// A bin whose index holds pairs with and without their items: the names a person gives are found among
// the pairs whose items are there, each stored path once, whatever the case it was written in.
class FindBinRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store::PrepareBinFolders();
    for (const char* item : {"C1.txt", "C3.txt", "C4.txt", "C5.txt", "C6.txt"}) {
      WriteHostFile(machine_.Host('C', std::string("EMBERIZE/") + item), "x");
    }
    WriteHostFile(machine_.Host('C', "EMBERIZE/info.shr"),
                  "C:\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n"
                  "C:\\b.txt\r\nC:\\EMBERIZE\\C2.txt\r\n"  // its item is gone
                  "C:\\Docs\\b.txt\r\nC:\\EMBERIZE\\C3.txt\r\n"
                  "C:\\c.txt\r\nC:\\EMBERIZE\\C4.txt\r\n"
                  "C:\\Old\\c.txt\r\nC:\\EMBERIZE\\C5.txt\r\n"
                  "C:\\d.txt\r\nC:\\EMBERIZE\\C6.txt\r\n"
                  "C:\\d.txt\r\nc:\\emberize\\c6.TXT\r\n");  // the same item again
  }
  TempMachine machine_;
};

TEST_F(FindBinRowsTest, FindsByNameStoredPathOrRowNumber) {
  struct Case {
    std::vector<std::string> items;
    std::vector<std::string> stored;  // of the rows found, in order
    std::vector<std::string> errors;
  } cases[] = {
      {{"a.txt"}, {"C:\\EMBERIZE\\C1.txt"}, {}},
      {{" B.TXT "}, {"C:\\EMBERIZE\\C3.txt"}, {}},  // the pair whose item is gone names nothing
      {{"d.txt"}, {"C:\\EMBERIZE\\C6.txt"}, {}},
      {{"c:\\emberize\\c5.txt", "a.txt", "C:\\EMBERIZE\\C1.txt"}, {"C:\\EMBERIZE\\C5.txt", "C:\\EMBERIZE\\C1.txt"}, {}},
      {{"2"}, {"C:\\EMBERIZE\\C3.txt"}, {}},  // rows by name: a, b, c, c, d
      {{"c.txt"}, {}, {"'c.txt' names 2 items in the bin (rows 3 4): give a row number or a stored path"}},
      {{"C:\\EMBERIZE\\C2.txt", "a.txt"},
       {"C:\\EMBERIZE\\C1.txt"},
       {"'C:\\EMBERIZE\\C2.txt' is not in the bin (give a row number, a stored path or a name from 'emberbox list')"}},
      {{"6"}, {}, {"'6' is not in the bin (give a row number, a stored path or a name from 'emberbox list')"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items.front());
    std::vector<BinRow> found;
    std::vector<std::string> errors;
    EXPECT_EQ(FindBinRows(c.items, &found, &errors), c.errors.empty());
    std::vector<std::string> stored;
    for (const BinRow& row : found) stored.push_back(row.stored_path);
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(errors, c.errors);
  }
}

}  // namespace
}  // namespace emberbox::view
