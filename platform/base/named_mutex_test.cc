/*
 * Checks that a named mutex held by one process keeps another process out until the holder
 * releases it or is killed, and that the new owner may wait on it again. The loop runs the same
 * exchange twice, first with a release and then with a death.
 */
#include "platform/base/named_mutex.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/files/file_handle.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::ChildProcess;
using testing::TempMachine;

TEST(NamedMutexTest, ExcludesOtherProcessesUntilReleasedOrDead) {
  TempMachine machine;
  // The name holds spaces, a colon and backslashes, none of which a plain file name could hold as
  // they stand.
  const char* name = "Emberbox index c:\\EMBERIZE\\info.shr";
  for (bool dies : {false, true}) {
    ChildProcess owner([&](ChildProcess& self) {
      HANDLE m = CreateMutexA(nullptr, TRUE, name);
      self.Send(m ? 'o' : 'x');
      self.Receive();
      // SIGKILL gives the child no chance to release, so only the owner's death can free the lock.
      if (dies) raise(SIGKILL);
      ReleaseMutex(m);
      self.Send('r');
      self.Receive();
      return 0;
    });
    ASSERT_EQ(owner.Receive(), 'o');
    HANDLE m = CreateMutexA(nullptr, FALSE, name);
    ASSERT_NE(m, nullptr);
    // The child still owns the mutex here, so a short wait must time out.
    EXPECT_EQ(WaitForSingleObject(m, 20), WAIT_TIMEOUT);
    owner.Send('!');
    if (!dies) {
      EXPECT_EQ(owner.Receive(), 'r');
    }
    EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_OBJECT_0);
    // The owner may wait again; each wait needs its release.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    // Two successful waits need exactly two releases; a third fails because the caller no longer
    // owns the mutex.
    EXPECT_FALSE(ReleaseMutex(m));
    owner.Send('!');
    owner.Wait();
    EXPECT_TRUE(CloseHandle(m));
  }
}

}  // namespace
}  // namespace emberbox::platform
