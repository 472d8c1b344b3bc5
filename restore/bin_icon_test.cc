#include "restore/bin_icon.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "store/bin_folders.h"
#include "testing/temp_machine.h"

namespace emberbox::restore {
namespace {

using testing::WriteHostFile;

TEST(IsBinEmptyTest, OnlyTheIndexFilesCount) {
  testing::TempMachine machine;
  EXPECT_TRUE(IsBinEmpty());  // no bin folder yet
  machine.AddDrive('D');
  store::PrepareBinFolders();
  WriteHostFile(machine.Host('C', "EMBERIZE/stray.bin"), "not listed");
  EXPECT_TRUE(IsBinEmpty());
  WriteHostFile(machine.Host('D', "EMBERIZE/info.shr"), "D:\\a\r\nD:\\EMBERIZE\\D1\r\n");
  EXPECT_FALSE(IsBinEmpty());
  machine.AddDrive('D', "removable");  // only fixed drives carry a bin
  EXPECT_TRUE(IsBinEmpty());
}

}  // namespace
}  // namespace emberbox::restore
