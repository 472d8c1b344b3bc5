/*
 * Checks that PlatformKind answers 3, the NT family from version 4 on.
 */
#include "platform/base/version.h"

#include <gtest/gtest.h>

namespace emberbox::platform {
namespace {

TEST(VersionTest, ThisPlatformIsOfTheNtKind) { EXPECT_EQ(PlatformKind(), 3); }

}  // namespace
}  // namespace emberbox::platform
