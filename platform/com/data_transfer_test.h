// What the data transfer tests share: every test leaves no global block and no data object behind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/data_object.h"
#include "platform/com/drop_files.h"

namespace emberbox::platform {

class OleDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    blocks_before_ = GlobalBlockCount();
    objects_before_ = OleObjectCount();
  }
  void TearDown() override {
    EXPECT_EQ(GlobalBlockCount(), blocks_before_) << "a global block was not freed";
    EXPECT_EQ(OleObjectCount(), objects_before_) << "a data object or enumerator was not released";
  }

  // Name `index` of a file list as DragQueryFileA hands it out into a buffer of `size` bytes.
  static std::string Query(HDROP drop, UINT index, UINT size = 260) {
    std::vector<char> buffer(size + 1, '#');
    UINT copied = DragQueryFileA(drop, index, buffer.data(), size);
    EXPECT_EQ(buffer[copied], '\0');
    EXPECT_EQ(buffer[size], '#') << "written past the buffer";
    return std::string(buffer.data(), copied);
  }

  SIZE_T blocks_before_ = 0;
  LONG objects_before_ = 0;
};

}  // namespace emberbox::platform
