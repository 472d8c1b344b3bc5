#include "restore/drag_staging.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/base/fault_injection.h"
#include "restore/drag_test_support.h"
#include "store/index_file.h"
#include "testing/scripted_ui.h"

namespace emberbox::restore {
namespace {

using testing::HostExists;
using testing::ReadHostFile;
using testing::WriteHostFile;

class DragStagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store::PrepareBinFolders();
    WriteHostFile(Host("EMBERIZE/C1.txt"), "one");
    WriteHostFile(Host("EMBERIZE/info.shr"), "C:\\Docs\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");
  }
  std::string Host(const std::string& relative) const { return machine_.Host('C', relative); }

  testing::TempMachine machine_;
  testing::ScriptedUi ui_;
};

TEST_F(DragStagingTest, StagesUnderTheOldNameAndPutsBack) {
  EXPECT_EQ(StageForDragOut({Record("C:\\Docs\\a.txt", "C:\\EMBERIZE\\C1.txt")}),
            std::vector<std::string>{"C:\\EMBERIZE\\DragOut\\C1.txt\\a.txt"});
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/DragOut/C1.txt/a.txt")), "one");
  EXPECT_FALSE(HostExists(Host("EMBERIZE/C1.txt")));
  EXPECT_EQ(PutBackStagedItems(), 1);
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "one");
  EXPECT_FALSE(HostExists(Host("EMBERIZE/DragOut")));
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/info.shr")), "C:\\Docs\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n") << "no second pair";
}

TEST_F(DragStagingTest, ItemsThatCannotBeStagedAreOfferedWhereTheyLie) {
  testing::MakeHostFolders(Host("Docs"));
  WriteHostFile(Host("Docs/loose.txt"), "loose");
  const std::vector<store::TShredItem> items = {
      Record("C:\\Docs\\..", "C:\\EMBERIZE\\C1.txt"),        // an old name that is no file name
      Record("C:\\Docs\\loose.txt", "C:\\Docs\\loose.txt"),  // not in a bin folder
      Record("C:\\Docs\\b.txt", "C:\\EMBERIZE\\C7.txt"),     // not there
  };
  EXPECT_EQ(StageForDragOut(items),
            (std::vector<std::string>{"C:\\EMBERIZE\\C1.txt", "C:\\Docs\\loose.txt", "C:\\EMBERIZE\\C7.txt"}));
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "one");
  EXPECT_EQ(ReadHostFile(Host("Docs/loose.txt")), "loose");
  EXPECT_EQ(PutBackStagedItems(), 0);
}

// A drag cut short by a crash: meanwhile a compaction dropped the staged item's pair and a send took its
// stored name. Putting it back keeps both items and gives the staged one its pair again.
TEST_F(DragStagingTest, ALeftoverIsPutBackUnderAFreeNameWithItsPair) {
  StageForDragOut({Record("C:\\Docs\\a.txt", "C:\\EMBERIZE\\C1.txt")});
  store::CompactIndexFiles();
  ASSERT_EQ(ReadHostFile(Host("EMBERIZE/info.shr")), "");
  WriteHostFile(Host("EMBERIZE/C1.txt"), "newcomer");
  WriteHostFile(Host("EMBERIZE/info.shr"), "C:\\New\\n.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");

  EXPECT_EQ(PutBackStagedItems(), 1);
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "newcomer");
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C2.txt")), "one");
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/info.shr")),
            "C:\\New\\n.txt\r\nC:\\EMBERIZE\\C1.txt\r\nC:\\Docs\\a.txt\r\nc:\\EMBERIZE\\C2.txt\r\n");
  EXPECT_FALSE(HostExists(Host("EMBERIZE/DragOut")));
}

// A staged item goes back only with a pair naming its own original path. Here a compaction dropped its
// pair while it was staged; while its pair cannot be written (the index's lock held by another process,
// a failing write) it stays staged beside the file that holds its original path, and comes back with
// its pair once that has passed.
TEST_F(DragStagingTest, AnItemWhosePairCannotBeWrittenStaysStaged) {
  const auto timeout = store::SetIndexLockTimeout(std::chrono::milliseconds(100));
  for (const bool locked : {true, false}) {
    SCOPED_TRACE(locked ? "the index locked by another process" : "a failing write");
    StageForDragOut({Record("C:\\Docs\\a.txt", "C:\\EMBERIZE\\C1.txt")});
    store::CompactIndexFiles();
    ASSERT_EQ(ReadHostFile(Host("EMBERIZE/info.shr")), "");
    std::optional<testing::ChildProcess> holder;
    if (locked) {
      holder.emplace([](testing::ChildProcess& self) {
        store::IndexWriteLock lock("C:\\EMBERIZE\\info.shr");
        self.Send(lock.held() ? 'y' : 'n');
        self.Receive();
        return 0;
      });
      ASSERT_EQ(holder->Receive(), 'y');
    } else {
      platform::SetFaultHook([](platform::FaultPoint point) { return point == platform::FaultPoint::kWrite; });
    }

    EXPECT_EQ(PutBackStagedItems(), 0);
    EXPECT_EQ(ReadHostFile(Host("EMBERIZE/DragOut/C1.txt/a.txt")), "one");
    EXPECT_EQ(ReadHostFile(Host("EMBERIZE/DragOut/C1.txt.from")), "C:\\Docs\\a.txt");
    EXPECT_FALSE(HostExists(Host("EMBERIZE/C1.txt")));
    EXPECT_EQ(ReadHostFile(Host("EMBERIZE/info.shr")), "");

    if (holder) {
      holder->Send('x');
      EXPECT_EQ(holder->Wait(), 0);
    } else {
      platform::SetFaultHook({});
    }
    EXPECT_EQ(PutBackStagedItems(), 1);
    EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "one");
    EXPECT_EQ(ReadHostFile(Host("EMBERIZE/info.shr")), "C:\\Docs\\a.txt\r\nc:\\EMBERIZE\\C1.txt\r\n");
    EXPECT_FALSE(HostExists(Host("EMBERIZE/DragOut")));
  }
  store::SetIndexLockTimeout(timeout);
}

// A pair left in the index by an item that has gone from the bin (restored meanwhile, its pair not yet
// compacted away) still names the stored name: the staged item does not take it, which would list it
// under that pair's original path, but comes back under a free name with its own pair.
TEST_F(DragStagingTest, ALeftoverPairsNameIsNotTaken) {
  StageForDragOut({Record("C:\\Docs\\a.txt", "C:\\EMBERIZE\\C1.txt")});
  const std::string leftover = "C:\\Old\\x.txt\r\nC:\\EMBERIZE\\C1.txt\r\n";
  WriteHostFile(Host("EMBERIZE/info.shr"), leftover);

  EXPECT_EQ(PutBackStagedItems(), 1);
  EXPECT_FALSE(HostExists(Host("EMBERIZE/C1.txt")));
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C2.txt")), "one");
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/info.shr")), leftover + "C:\\Docs\\a.txt\r\nc:\\EMBERIZE\\C2.txt\r\n");
  EXPECT_FALSE(HostExists(Host("EMBERIZE/DragOut")));
}

// While another process's drag has items staged, nothing of them is put back here, and a drag here
// offers its items where they lie; once that process is gone its leftovers come back.
TEST_F(DragStagingTest, TheStagedItemsOfAnotherProcesssDragAreLeftAlone) {
  WriteHostFile(Host("EMBERIZE/C2.txt"), "two");
  testing::ChildProcess other([](testing::ChildProcess& self) {
    const auto offered = StageForDragOut({Record("C:\\Docs\\a.txt", "C:\\EMBERIZE\\C1.txt")});
    self.Send(offered.front().find("DragOut") != std::string::npos ? 'y' : 'n');
    self.Receive();  // its drag runs until the parent has looked; then it ends without a put-back
    return 0;
  });
  ASSERT_EQ(other.Receive(), 'y');
  EXPECT_EQ(PutBackStagedItems(), 0);
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/DragOut/C1.txt/a.txt")), "one");
  EXPECT_EQ(StageForDragOut({Record("C:\\Docs\\b.txt", "C:\\EMBERIZE\\C2.txt")}),
            std::vector<std::string>{"C:\\EMBERIZE\\C2.txt"});
  other.Send('x');
  EXPECT_EQ(other.Wait(), 0);
  EXPECT_EQ(PutBackStagedItems(), 1);
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "one");
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C2.txt")), "two");
}

}  // namespace
}  // namespace emberbox::restore
