/*
 * Exercises global memory: zero-filled blocks, the fixed and moveable handle forms, lock counting
 * with its last-error values, freeing, and the refusal of stale handles.
 */
#include "platform/com/global_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/last_error.h"
#include "platform/com/data_transfer_test.h"

namespace emberbox::platform {
namespace {

TEST_F(OleDataTest, GlobalBlocksAreZeroedCountTheirLocksAndRefuseStaleHandles) {
  HGLOBAL moveable = GlobalAlloc(GHND, 6);
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 3);
  ASSERT_NE(moveable, nullptr);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalSize(moveable), 6u);
  EXPECT_EQ(GlobalLock(fixed), fixed);

  auto* bytes = static_cast<unsigned char*>(GlobalLock(moveable));
  ASSERT_NE(bytes, nullptr);
  // A moveable handle is the record's address, not the address of the bytes.
  EXPECT_NE(static_cast<void*>(bytes), moveable);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bytes[i], 0);
  std::memcpy(bytes, "hello", 6);
  EXPECT_EQ(GlobalLock(moveable), bytes);
  EXPECT_TRUE(GlobalUnlock(moveable));  // one lock left
  SetLastError(ERROR_GEN_FAILURE);
  // The second unlock ends the count: it returns FALSE and overwrites the ERROR_GEN_FAILURE set
  // just before with ERROR_SUCCESS.
  EXPECT_FALSE(GlobalUnlock(moveable));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_FALSE(GlobalUnlock(moveable));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(moveable)), "hello");

  EXPECT_EQ(GlobalFree(moveable), nullptr);  // locked or not
  EXPECT_EQ(GlobalFree(fixed), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  // Both handles are gone from the table, so every call refuses them and GlobalFree hands the
  // handle back.
  for (HGLOBAL stale : {moveable, fixed}) {
    SetLastError(0);
    EXPECT_EQ(GlobalSize(stale), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalLock(stale), nullptr);
    EXPECT_FALSE(GlobalUnlock(stale));
    EXPECT_EQ(GlobalFree(stale), stale);
  }

  // The embedded NUL is kept, because the block is sized from the string_view's length.
  HGLOBAL copy = GlobalFromBytes(std::string("a\0b", 3));
  ASSERT_EQ(GlobalSize(copy), 3u);
  EXPECT_EQ(std::memcmp(GlobalLock(copy), "a\0b", 3), 0);
  GlobalFree(copy);
}

}  // namespace
}  // namespace emberbox::platform
