/*
 * Tests the send question on a temporary machine: a table of item lists checked against the
 * caption and text SendQuestionFor gives, and a scripted UI that clicks the dialog's buttons to
 * show that ConfirmSend returns true only for Yes.
 */
#include "intake/confirm_send.h"

#include <gtest/gtest.h>

#include "testing/scripted_ui.h"
#include "testing/temp_machine.h"

namespace emberbox::intake {
namespace {

TEST(ConfirmSendTest, CaptionAndQuestionFollowWhatIsSent) {
  testing::TempMachine machine;
  testing::MakeHostFolders(machine.Host('C', "Photos"));
  testing::MakeHostFolders(machine.Host('C', "RECYCLED"));
  testing::WriteHostFile(machine.Host('C', "RECYCLED/DC1.txt"), "x");
  // The cases: a mapped name shown as given, quote and all; a blank mapped name that falls back to
  // the stored file's name; an existing folder; a path that names nothing, asked about as a file;
  // and three items counted whatever they are.
  struct Case {
    std::vector<std::string> items, names;
    std::string caption, text;
  } cases[] = {
      {{"C:\\RECYCLED\\DC1.txt"}, {"report.txt\"x"}, "Send to Emberbox?",
       "Are you sure you want to send 'report.txt\"x' to the Emberbox?"},
      {{"C:\\RECYCLED\\DC1.txt"}, {"  "}, "Send to Emberbox?", "Are you sure you want to send 'DC1.txt' to the Emberbox?"},
      {{"C:\\Photos"}, {}, "Confirm Folder Delete",
       "Are you sure you want to remove the folder 'Photos' and move all its contents to the Emberbox?"},
      {{"C:\\gone.txt"}, {}, "Send to Emberbox?", "Are you sure you want to send 'gone.txt' to the Emberbox?"},
      {{"C:\\a", "C:\\Photos", "C:\\b"}, {}, "Send multiple items to Emberbox?",
       "Send 3 selected items to the Emberbox?"},
  };
  for (const Case& c : cases) {
    SendQuestion q = SendQuestionFor(c.items, c.names);
    EXPECT_EQ(q.caption, c.caption) << c.items[0];
    EXPECT_EQ(q.text, c.text) << c.items[0];
  }
}

TEST(ConfirmSendTest, OnlyYesSends) {
  testing::TempMachine machine;
  testing::ScriptedUi ui;
  ui->AnswerForm([](platform::ui::Form& f) { f["BOK"].Click(); });
  EXPECT_TRUE(ConfirmSend({"C:\\a", "C:\\b"}, {}));
  ui->AnswerForm([](platform::ui::Form& f) { f["BCancel"].Click(); });
  EXPECT_FALSE(ConfirmSend({"C:\\a"}, {}));
  EXPECT_FALSE(ConfirmSend({"C:\\a"}, {}));  // closed without an answer
  // All three dialogs were shown modally, the one closed without an answer among them.
  auto shown = ui->Events("modal");
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, "Send multiple items to Emberbox?");
  // The first caption LCaption received comes from the first call, the one with two items.
  EXPECT_EQ(ui->Captions("LCaption").front(), "Send 2 selected items to the Emberbox?");
}

}  // namespace
}  // namespace emberbox::intake
