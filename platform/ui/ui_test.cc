/*
 * Tests the UI layer in two ways. The UiTest fixture installs a ScriptedBackend that records every
 * event and serves queued answers. The terminal tests instead install a TerminalBackend, either in
 * a forked child (on a new pseudo-terminal, or with no controlling terminal) whose exit status
 * carries the answer, or writing into a temporary file that is read back afterwards. The machine
 * environment registered at static initialisation is what lets message boxes and modal forms exist
 * as windows while they are open.
 */
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "platform/base/error_report.h"
#include "platform/ui/message_box.h"
#include "platform/ui/scripted_backend.h"
#include "platform/ui/terminal_backend.h"
#include "platform/windows/windows.h"
#include "testing/machine_environment.h"

namespace emberbox::platform::ui {
namespace {

// Message boxes and modal forms are windows of the machine while they are shown: the tests' own.
::testing::Environment* const machine_environment = testing::AddMachineEnvironment();

// A small form of the shape the system's dialogs have.
constexpr ControlLayout kTestControls[] = {
    {ControlKind::kLabel, "LText", {10, 10, 100, 13}, "Hello"},
    {ControlKind::kProgressBar, "PBTest", {10, 30, 100, 16}},
    {ControlKind::kButton, "BYes", {10, 60, 75, 25}, "&Yes", {.modal_result = mrYes}},
    {ControlKind::kButton, "BNo", {90, 60, 75, 25}, "&No", {.modal_result = mrNo, .is_default = true}},
};

// The status template "{PBTest} done: {LText}" is filled from the controls. With max 10 and
// position 4 the expected line is "[########............] 4 of 10 done: " followed by the label's
// caption: a 20-character bar, 4/10 of it (8 cells) filled, then the position "of" the maximum.
struct TestForm : Form {
  TestForm() : Form({"TFMTest", "Test", 200, 100, kTestControls, "{PBTest} done: {LText}"}) {}
};

// Each test of this fixture gets a fresh ScriptedBackend, and TearDown removes it so that no later
// test inherits its script or events. Tests declared with TEST install their own backend or none.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<ScriptedBackend>();
    // The raw pointer is taken before the move, since the unique_ptr is empty afterwards; the
    // backend itself lives on inside SetBackend.
    scripted_ = backend.get();
    SetBackend(std::move(backend));
  }
  void TearDown() override { SetBackend(nullptr); }
  ScriptedBackend* scripted_ = nullptr;
};

// DefaultAnswer picks the button chosen by MB_DEFBUTTONn, and the first button when no flag is
// given. For example, MB_YESNOCANCEL | MB_DEFBUTTON3 gives the third button, IDCANCEL. Without a
// backend, MessageBoxA returns that same default.
TEST(MessageBoxTest, DefaultButtons) {
  struct Case {
    UINT type;
    int answer;
  } cases[] = {{MB_OK, IDOK},
               {MB_YESNO, IDYES},
               {MB_YESNO | MB_DEFBUTTON2 | MB_SYSTEMMODAL, IDNO},
               {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
               {MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING, IDCANCEL}};
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultAnswer(c.type), c.answer) << c.type;
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.answer) << "no backend: the default";
  }
}

// Answer queues a single reply, so the first box gets IDYES. The second box finds the queue empty
// and falls back to its default, IDNO from MB_DEFBUTTON2.
TEST_F(UiTest, ScriptAnswersInOrderThenTheDefault) {
  scripted_->Answer(IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, "One\r\rTwo ?", "Please use caution", MB_YESNO | MB_DEFBUTTON2), IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, "Again", "Please use caution", MB_YESNO | MB_DEFBUTTON2), IDNO);
  auto messages = scripted_->Events("message");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].form, "Please use caution");
  EXPECT_EQ(messages[0].text, "One\r\rTwo ?");
  // The recorded number is the box's full type flags, and the text is kept as given, "\r"
  // included.
  EXPECT_EQ(messages[0].number, static_cast<int>(MB_YESNO | MB_DEFBUTTON2));
}

// While a message box asks or a modal form runs, it is a window of the machine of the standard dialog
// class, titled with its caption, which any process can find; a modeless form is none.
TEST_F(UiTest, QuestionsAreWindowsOfTheDialogClassWhileTheyAreOpen) {
  HWND seen = nullptr;
  // The callback runs while the box is open, which is why FindWindowA can see its window then.
  // Once the box returns, IsWindow must be false: the window is destroyed.
  scripted_->AnswerMessage([&](const MessageBoxRequest&) {
    seen = FindWindowA(kDialogClass, "Please use caution");
    return IDYES;
  });
  EXPECT_EQ(MessageBoxA(nullptr, "Sure ?", "Please use caution", MB_YESNO), IDYES);
  EXPECT_NE(seen, nullptr);
  EXPECT_FALSE(IsWindow(seen));

  TestForm form;
  seen = nullptr;
  scripted_->AnswerForm([&](Form& shown) {
    seen = FindWindowA(kDialogClass, "Test");
    shown.SetCaption("Test again");  // the title follows the caption
    // The window handle stays the same across a caption change; only its title follows.
    EXPECT_EQ(FindWindowA(kDialogClass, "Test again"), seen);
    shown.SetModalResult(mrYes);
  });
  EXPECT_EQ(form.ShowModal(), mrYes);
  EXPECT_NE(seen, nullptr);
  EXPECT_FALSE(IsWindow(seen));

  form.Show();
  // A modeless form that is showing creates no dialog window at all.
  EXPECT_EQ(FindWindowA(kDialogClass, nullptr), nullptr);
  form.Hide();
}

TEST_F(UiTest, ShownFormsReportEveryChangeInOrder) {
  TestForm form;
  form["PBTest"].SetMax(3);
  form["PBTest"].SetPosition(1);  // not shown yet: nothing recorded
  EXPECT_TRUE(scripted_->events().empty());
  form.Show();
  for (int p : {0, 1, 2, 3, 9}) form["PBTest"].SetPosition(p);
  form["LText"].SetCaption("C:\\DOCS\\A.TXT");
  form["LText"].Repaint();
  form.Hide();
  form["PBTest"].SetPosition(0);
  // Show records the position the bar already had (1), then 0, 1, 2 and 3 follow. The 9 is clamped
  // to the maximum, 3. The SetPosition(0) after Hide is not recorded.
  EXPECT_EQ(scripted_->Positions("PBTest"), (std::vector<int>{1, 0, 1, 2, 3, 3}));  // clamped to the maximum
  EXPECT_EQ(scripted_->Captions("LText"), (std::vector<std::string>{"Hello", "C:\\DOCS\\A.TXT"}));
  EXPECT_EQ(scripted_->Events("repaint", "LText").size(), 1u);
  EXPECT_EQ(scripted_->events().front().kind, "show");
  EXPECT_EQ(scripted_->events().back().kind, "hide");

  // A form that goes while shown is hidden first: no backend is left drawing a form that is gone.
  scripted_->Clear();
  { TestForm gone; gone.Show(); }
  ASSERT_FALSE(scripted_->events().empty());
  EXPECT_EQ(scripted_->events().front().kind, "show");
  EXPECT_EQ(scripted_->events().back().kind, "hide");
}

constexpr ControlLayout kMenuItems[] = {
    {ControlKind::kMenuItem, "Open1", {}, "&Open"},
    {ControlKind::kMenuItem, "Gone1", {}, "&Gone"},
};
// The list view sorts by caption, allows several selected items, and names PMItems as its popup
// menu.
constexpr ControlLayout kListControls[] = {
    {ControlKind::kListView, "LVItems", {0, 0, 200, 100}, "", {.popup_menu = "PMItems", .multi_select = true, .sort_by_caption = true}},
    {ControlKind::kPopupMenu, "PMItems", {}, "", {}, kMenuItems},
};

TEST_F(UiTest, ListViewsSortReportSelectionsAndDrawOncePerUpdate) {
  Form form({"TFMList", "List", 200, 100, kListControls});
  ListView& list = AsListView(form["LVItems"]);
  std::vector<std::pair<int, bool>> changes;
  list.OnSelectItem = [&](ListView&, int index, bool selected) { changes.emplace_back(index, selected); };
  form.Show();
  // Adding items between BeginUpdate and EndUpdate yields a single "items" event, checked below,
  // rather than one event per item.
  list.BeginUpdate();
  for (const char* name : {"b.txt", "a.txt", "c.txt"}) {
    ListItem item;
    item.caption = name;
    list.AddItem(std::move(item));
  }
  list.EndUpdate();
  ASSERT_EQ(list.item_count(), 3);
  EXPECT_EQ(list.items()[0].caption, "a.txt");
  EXPECT_EQ(list.items()[2].caption, "c.txt");
  EXPECT_EQ(scripted_->Events("items", "LVItems").size(), 1u);
  list.SetSelected(0, true);
  list.SetSelected(2, true);
  list.SetSelected(2, true);  // no change, no event
  EXPECT_EQ(list.selected_count(), 2);
  // NextSelected(1) returns the first selected index after 1, which is 2.
  EXPECT_EQ(list.NextSelected(1), 2);
  list.Clear();  // the selected items are deselected first, as a person would see them go
  EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{0, true}, {2, true}, {0, false}, {2, false}}));
  EXPECT_EQ(list.item_count(), 0);
  // AsListView accepts only list-view controls; the popup menu makes it throw std::logic_error.
  EXPECT_THROW(AsListView(form["PMItems"]), std::logic_error);
}

// A sorted list filled in one update ends in the order that adding its items one by one gives, equal
// captions in the order they came.
TEST_F(UiTest, ListViewsFilledInOneUpdateStandAsIfAddedOneByOne) {
  Form one_by_one({"TFMList", "List", 200, 100, kListControls});
  Form in_update({"TFMList", "List", 200, 100, kListControls});
  ListView& single = AsListView(one_by_one["LVItems"]);
  ListView& batched = AsListView(in_update["LVItems"]);
  // The captions include duplicates and a mixed-case name. Each copy gets image_index equal to its
  // arrival order, so the comparison also checks that equal captions keep their order.
  const char* captions[] = {"b.txt", "a.txt", "b.txt", "C.txt", "report 10.txt", "a.txt", "report 9.txt", "b.txt"};
  batched.BeginUpdate();
  int tag = 0;
  for (const char* caption : captions) {
    // Every caption is added to both lists with the same tag: one sorts item by item, the other
    // once at EndUpdate.
    for (ListView* list : {&single, &batched}) {
      ListItem item;
      item.caption = caption;
      item.image_index = tag;
      list->AddItem(std::move(item));
    }
    ++tag;
  }
  batched.EndUpdate();
  std::vector<std::pair<std::string, int>> expected, got;
  for (const ListItem& item : single.items()) expected.emplace_back(item.caption, item.image_index);
  for (const ListItem& item : batched.items()) got.emplace_back(item.caption, item.image_index);
  EXPECT_EQ(got, expected);
  std::vector<int> bs;
  for (const auto& [caption, tag] : got) {
    if (caption == "b.txt") bs.push_back(tag);
  }
  // The three "b.txt" items arrived 0th, 2nd and 7th, and a stable order keeps them in exactly
  // that sequence.
  EXPECT_EQ(bs, (std::vector<int>{0, 2, 7}));
}

TEST_F(UiTest, PopupMenusSetTheirStatesThenClickTheChosenItem) {
  Form form({"TFMList", "List", 200, 100, kListControls});
  Control& menu = form["PMItems"];
  int opened = 0;
  // The comma expression counts the popup and then disables Gone1, on every opening of the menu.
  menu.OnPopup = [&](Control&) { ++opened, form["Gone1"].SetEnabled(false); };
  std::string clicked;
  form["Open1"].OnClick = [&](Control& item) { clicked = item.name(); };
  // Each ChooseMenuItem scripts one Popup call. Gone1 is disabled by the time it would be chosen,
  // so that Popup returns nullptr. The second returns Open1 and fires its OnClick. The third has
  // no script left.
  scripted_->ChooseMenuItem("Gone1");  // disabled by OnPopup: not chosen
  scripted_->ChooseMenuItem("Open1");
  EXPECT_EQ(menu.Popup(10, 20), nullptr);
  EXPECT_EQ(menu.Popup(10, 20), &form["Open1"]);
  EXPECT_EQ(menu.Popup(10, 20), nullptr);  // the script ran out: closed without a choice
  // OnPopup runs on all three openings, including those that end without a choice.
  EXPECT_EQ(opened, 3);
  EXPECT_EQ(clicked, "Open1");
  EXPECT_EQ(scripted_->Events("popup", "PMItems").size(), 3u);
}

TEST_F(UiTest, ModalFormsEndWithTheirResult) {
  TestForm form;
  // Clicking BYes ends the modal loop with that button's modal_result, mrYes.
  scripted_->AnswerForm([](Form& f) { f["BYes"].Click(); });
  EXPECT_EQ(form.ShowModal(), mrYes);
  scripted_->Answer(mrNo);
  EXPECT_EQ(form.ShowModal(), mrNo);
  // Once the script is used up, ShowModal returns mrCancel and the form is no longer showing.
  EXPECT_EQ(form.ShowModal(), mrCancel);  // the script has run out
  EXPECT_FALSE(form.showing());
}

TEST_F(UiTest, PlatformErrorsAreShownAsMessageBoxes) {
  // ReportError goes through a message box whose caption is the error's title.
  ReportError("Error Deleting File or Folder", "Cannot delete C1: access is denied.");
  auto messages = scripted_->Events("message");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].form, "Error Deleting File or Folder");
}

// Runs `body` in a child process whose terminal is a new pseudo-terminal; `talk` gets the terminal's
// master side. Returns the child's exit status.
int WithTerminal(const std::function<int()>& body, const std::function<void(int master)>& talk) {
  int master = -1;
  // forkpty makes the new terminal the child's standard streams and controlling terminal. The
  // child leaves through _exit with body's result, and an exit status keeps only its low 8 bits,
  // which is enough for the answer codes.
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) _exit(body());
  talk(master);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  // A child killed by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads from the terminal until `wanted` has been seen (or a few seconds passed).
std::string ReadUntil(int master, const std::string& wanted) {
  std::string seen;
  char buffer[256];
  // At most 100 polls of 50 ms each, so roughly five seconds before giving up.
  for (int i = 0; i < 100 && seen.find(wanted) == std::string::npos; ++i) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    ssize_t n = read(master, buffer, sizeof buffer);
    // A read of 0 bytes or an error ends the loop early, as happens once the child's end of the
    // terminal has closed.
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
  }
  return seen;
}

// "\n" takes the default, No from MB_DEFBUTTON2, which the prompt marks as "[y/N]". "maybe" is not
// a choice, so the question is asked again and the second prompt takes "YES".
TEST(TerminalBackendTest, AsksOnTheTerminalAndEnterTakesTheDefault) {
  struct Case {
    std::vector<std::string> typed;
    int answer;
  } cases[] = {{{"y\n"}, IDYES}, {{"\n"}, IDNO}, {{"maybe\n", "YES\n"}, IDYES}, {{"no\n"}, IDNO}};
  // The child's exit status is its answer.
  for (const Case& c : cases) {
    std::string shown;
    int status = WithTerminal(
        [] {
          // Default Options have input_fd -1, so answers are read from the controlling terminal,
          // which here is the pseudo-terminal.
          SetBackend(std::make_unique<TerminalBackend>(TerminalBackend::Options{}));
          return MessageBoxA(nullptr, "Caution: first.\r\rSure ?", "Please use caution", MB_YESNO | MB_DEFBUTTON2);
        },
        [&](int master) {
          for (const std::string& line : c.typed) {
            // Each line is typed only after the prompt's closing "] " has appeared, so no answer
            // is typed before the question is asked.
            shown += ReadUntil(master, "] ");
            ssize_t ignored = write(master, line.data(), line.size());
            (void)ignored;
          }
          shown += ReadUntil(master, "\x01");  // until the child has gone
        });
    EXPECT_EQ(status, c.answer) << c.typed.front();
    EXPECT_NE(shown.find("Caution: first."), std::string::npos) << shown;
    EXPECT_NE(shown.find("Sure ? [y/N]"), std::string::npos) << shown;
  }
}

// Runs `body` in a child without a controlling terminal.
int WithoutTerminal(const std::function<int()>& body) {
  // setsid starts a new session with no controlling terminal, so a backend with input_fd -1 finds
  // nothing to ask on.
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TerminalBackendTest, WithoutATerminalTheDefaultUnlessYes) {
  for (bool yes : {false, true}) {
    int status = WithoutTerminal([yes] {
      std::FILE* out = std::tmpfile();
      // The fields in order are assume_yes, out, input_fd and answers.
      auto owned = std::make_unique<TerminalBackend>(TerminalBackend::Options{yes, out, -1, {}});
      TerminalBackend* backend = owned.get();
      SetBackend(std::move(owned));
      // The codes 100, 101 and 102 differ from the answer codes, so each failure shows up as a
      // distinct exit status.
      if (backend->AnswerGiven("Please use caution") != 0) return 101;
      int answer = MessageBoxA(nullptr, "Sure ?", "Please use caution", MB_YESNO | MB_DEFBUTTON2);
      std::rewind(out);
      char text[512] = {};
      size_t n = std::fread(text, 1, sizeof text - 1, out);
      std::string said(text, n);
      bool told = said.find(yes ? "Answered Yes (--yes)." : "answered No, the default") != std::string::npos;
      // The command line learns the answer afterwards by the question's caption.
      if (backend->AnswerGiven("Please use caution") != answer) return 102;
      return told ? answer : 100;
    });
    EXPECT_EQ(status, yes ? IDYES : IDNO);
  }
}

// What the terminal backend wrote to `out` (which it closes).
std::string Written(std::FILE* out) {
  std::rewind(out);
  char text[1024] = {};
  // Reads at most 1023 bytes, and closes the file afterwards.
  std::string said(text, std::fread(text, 1, sizeof text - 1, out));
  std::fclose(out);
  return said;
}

TEST(TerminalBackendTest, ProgressInALogIsNotFlooded) {
  std::FILE* out = std::tmpfile();
  SetBackend(std::make_unique<TerminalBackend>(TerminalBackend::Options{false, out, -1, {}}));
  {
    TestForm form;
    form["PBTest"].SetMax(1000);
    form.Show();
    // All 1001 updates happen well within two seconds of the first line, so the output holds only
    // the line drawn at Show and the final one drawn at Hide.
    for (int i = 0; i <= 1000; ++i) form["PBTest"].SetPosition(i);
    form.Hide();
  }
  // Removing the backend destroys it before its output is read.
  SetBackend(nullptr);
  EXPECT_EQ(Written(out),
            "[....................] 0 of 1000 done: Hello\n"
            "[####################] 1000 of 1000 done: Hello\n");
}

TEST(TerminalBackendTest, AFormsStatusIsDrawnFromItsControls) {
  struct Case {
    int max, position;
    std::string caption, line;
  } cases[] = {
      {10, 4, "C:\\a\uF03A b.txt", "[########............] 4 of 10 done: C:\\a: b.txt"},  // the host's names
      {3, 3, "", "[####################] 3 of 3 done: "},
      {0, 0, "x", "[....................] 0 of 0 done: x"},
  };
  for (const Case& c : cases) {
    std::FILE* out = std::tmpfile();
    SetBackend(std::make_unique<TerminalBackend>(TerminalBackend::Options{false, out, -1, {}}));
    {
      TestForm form;
      form["PBTest"].SetMax(c.max);
      form["PBTest"].SetPosition(c.position);
      form["LText"].SetCaption(c.caption);
      form.Show();
      form.Hide();
    }
    SetBackend(nullptr);
    EXPECT_EQ(Written(out), c.line + "\n");
  }
  // A form without status words shows its caption.
  static constexpr FormLayout kPlain{"TFMPlain", "Working ...", 100, 50, kTestControls};
  std::FILE* out = std::tmpfile();
  SetBackend(std::make_unique<TerminalBackend>(TerminalBackend::Options{false, out, -1, {}}));
  {
    Form form(kPlain);
    form.Show();
    form.Hide();
  }
  SetBackend(nullptr);
  EXPECT_EQ(Written(out), "Working ...\n");
}

TEST(TerminalBackendTest, ShowsTheHostsNames) {
  std::FILE* out = std::tmpfile();
  SetBackend(std::make_unique<TerminalBackend>(TerminalBackend::Options{false, out, -1, {}}));
  // A notice is written as its caption line, then its text line, with the private-use characters
  // shown as ':' and '?'.
  MessageBoxA(nullptr, "Cannot delete C:\\a\uF03A b\\q\uF03F.txt", "Error", MB_OK);
  SetBackend(nullptr);
  EXPECT_EQ(Written(out), "Error\nCannot delete C:\\a: b\\q?.txt\n");
}

}  // namespace
}  // namespace emberbox::platform::ui
