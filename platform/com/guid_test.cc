/*
 * Checks the registry form. It makes a round trip through StringFromCLSID and CLSIDFromString
 * while watching the task allocator's block count. It also checks upper-case output, either-case
 * input, the 39-character buffer bound, and a list of near misses that must all be refused.
 */
#include "platform/com/guid.h"

#include <gtest/gtest.h>

#include "platform/com/com.h"
#include "platform/com/task_allocator.h"

namespace emberbox::platform {
namespace {

// All 16 bytes differ, so a byte placed in the wrong field changes the text.
constexpr GUID kSample{0x0A1B2C3D, 0x4E5F, 0x6071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};

// Widens ASCII only: each char becomes one UTF-16 unit.
std::u16string Wide(const char* text) {
  std::u16string wide;
  for (const char* p = text; *p; ++p) wide.push_back(static_cast<char16_t>(*p));
  return wide;
}

TEST(GuidTest, RegistryFormRoundTrips) {
  SIZE_T blocks = TaskAllocatorBlocks();
  LPOLESTR text = nullptr;
  ASSERT_EQ(StringFromCLSID(kSample, &text), S_OK);
  EXPECT_EQ(TaskAllocatorBlocks(), blocks + 1);  // the caller's to free
  EXPECT_EQ(std::u16string(text), Wide("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"));
  CLSID back{};
  EXPECT_EQ(CLSIDFromString(text, &back), S_OK);
  EXPECT_EQ(back, kSample);
  CoTaskMemFree(text);
  EXPECT_EQ(TaskAllocatorBlocks(), blocks);

  EXPECT_EQ(GuidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
  EXPECT_EQ(GuidFromString("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}"), kSample);  // either case is read

  OLECHAR small[38];
  EXPECT_EQ(StringFromGUID2(kSample, small, 38), 0);
  OLECHAR exact[39];
  EXPECT_EQ(StringFromGUID2(kSample, exact, 39), 39);
}

TEST(GuidTest, AnythingButTheRegistryFormIsRefused) {
  const char* bad[] = {
      "",
      "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9",      // no braces
      "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}",     // short
      "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9A}",   // long
      "{0A1B2C3D4-E5F-6071-8293-A4B5C6D7E8F9}",    // dash misplaced
      "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8G9}",    // not hexadecimal
      "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9",     // unclosed
      "Emberbox.Folder",                           // ProgIDs are not known here
  };
  for (const char* text : bad) {
    EXPECT_FALSE(GuidFromString(text)) << text;
    // Starts non-null, so the check below shows that a refusal writes GUID_NULL.
    CLSID clsid = kSample;
    EXPECT_EQ(CLSIDFromString(Wide(text).c_str(), &clsid), CO_E_CLASSSTRING) << text;
    EXPECT_EQ(clsid, GUID_NULL) << text;
  }
  CLSID clsid{};
  // U+00E9 in the last digit's place is refused as non-ASCII before any parsing.
  EXPECT_EQ(CLSIDFromString(u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F\u00e9}", &clsid), CO_E_CLASSSTRING);
}

}  // namespace
}  // namespace emberbox::platform
