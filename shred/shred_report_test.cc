/*
 * Checks that ShredReportText names at most kNoticeFiles files, counts the rest, and adds the
 * aborted line. It then checks the text for a single entry.
 */
#include "shred/shred_report.h"

#include <gtest/gtest.h>

namespace emberbox::shred {
namespace {

TEST(ShredReportTextTest, NamesTheFilesCountsTheRest) {
  ShredReport report;
  report.left.push_back({"C:\\EMBERIZE\\C1.txt", "C:\\EMBERIZE\\C1.txt", ERROR_SHARING_VIOLATION});
  for (int i = 0; i < 12; ++i) {
    report.left.push_back({"C:\\EMBERIZE\\C2", "C:\\EMBERIZE\\C2\\f" + std::to_string(i), ERROR_ACCESS_DENIED});
  }
  report.left.push_back({"C:\\EMBERIZE\\C3", "C:\\EMBERIZE\\C3", ERROR_REQUEST_ABORTED});
  report.left.push_back({"C:\\EMBERIZE\\C4", "C:\\EMBERIZE\\C4", ERROR_REQUEST_ABORTED});
  std::string want =
      "2 item(s) were not shredded because of these files:\r\r"
      "C:\\EMBERIZE\\C1.txt: The process cannot access the file because it is being used by another process.\r";
  // C1 takes one of the 10 slots, so only 9 of C2's 12 files are named and 12 - 9 = 3 are counted.
  for (int i = 0; i < 9; ++i) want += "C:\\EMBERIZE\\C2\\f" + std::to_string(i) + ": Access is denied.\r";
  // Two distinct items were aborted. Items counts only C1 and C2, which makes 2.
  want += "and 3 more.\r\rThe run stopped there: 2 more item(s) were left as they were.";
  EXPECT_EQ(ShredReportText(report), want);

  // Only the C1 entry is kept. Its trailing CR is trimmed, and there is neither an "and N more"
  // nor an aborted line.
  report.left.resize(1);
  EXPECT_EQ(ShredReportText(report),
            "1 item(s) were not shredded because of these files:\r\r"
            "C:\\EMBERIZE\\C1.txt: The process cannot access the file because it is being used by another process.");
}

}  // namespace
}  // namespace emberbox::shred
