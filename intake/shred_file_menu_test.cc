// The file context-menu handler through its COM interfaces: what Initialize keeps of a selection, the
// entry it inserts, and what choosing it does on a temporary machine with a scripted user.
#include "intake/shred_file_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "platform/com/drop_files.h"
#include "platform/ui/message_box.h"
#include "store/bin_folders.h"
#include "testing/scripted_ui.h"
#include "testing/temp_machine.h"

// Memory that runs out on request, on the test's own thread: what a COM method does then.
namespace {
thread_local bool refuse_memory = false;
}  // namespace

void* operator new(std::size_t size) {
  if (refuse_memory) throw std::bad_alloc();
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
// The platform's nothrow allocations come here too, so that every block is freed as it was taken.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (refuse_memory) return nullptr;
  return std::malloc(size ? size : 1);
}
// Kept out of line: inlined into a caller, the compiler would see free() take a block of operator new.
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace emberbox::intake {
namespace {

using testing::HostExists;
using testing::ReadHostFile;
using testing::WriteHostFile;

class ShredFileMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store::PrepareBinFolders();
    object_ = new TShredFileMenu;
    object_->QueryInterface(IID_IShellExtInit, reinterpret_cast<void**>(&init_));
    object_->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&menu_));
  }
  void TearDown() override {
    init_->Release();
    menu_->Release();
    EXPECT_EQ(platform::ComModuleObjectCount(), 0);
  }
  HRESULT Initialize(const std::vector<std::string>& paths) {
    IDataObject* data = platform::CreatePathDataObject(paths, platform::DropForm::kAnsi);
    const HRESULT hr = init_->Initialize(nullptr, data, nullptr);
    data->Release();
    return hr;
  }
  HRESULT Invoke(std::uintptr_t verb) {
    CMINVOKECOMMANDINFO info{sizeof info, 0, nullptr, reinterpret_cast<LPCSTR>(verb), nullptr, nullptr, 1, 0, nullptr};
    return menu_->InvokeCommand(&info);
  }
  std::string Index() const { return ReadHostFile(machine_.Host('C', "EMBERIZE/info.shr")); }
  std::vector<std::string> Questions() const {
    std::vector<std::string> asked;
    for (const auto& event : ui_->Events("modal")) asked.push_back(event.text);
    for (const auto& event : ui_->Events("message")) asked.push_back(event.text);
    return asked;
  }

  testing::TempMachine machine_;
  testing::ScriptedUi ui_;
  TShredFileMenu* object_ = nullptr;
  IShellExtInit* init_ = nullptr;
  IContextMenu* menu_ = nullptr;
};

TEST_F(ShredFileMenuTest, InitializeKeepsTheSelectionButDriveRootsAndFailsWithoutOne) {
  EXPECT_EQ(init_->Initialize(nullptr, nullptr, nullptr), E_INVALIDARG);
  IDataObject* text = platform::CreateDataObject({{CF_TEXT, "C:\\a.txt"}});
  EXPECT_EQ(init_->Initialize(nullptr, text, nullptr), DV_E_FORMATETC);  // the data object's own answer
  text->Release();
  const std::string long_path = "C:\\" + std::string(250, 'd') + "\\" + std::string(40, 'f') + ".txt";
  struct Case {
    std::vector<std::string> selection;
    HRESULT result;
    std::vector<std::string> kept;
  } cases[] = {
      {{}, E_FAIL, {}},
      {{"C:\\", "D:\\", "C:"}, E_FAIL, {}},
      {{"C:\\", "C:\\Temp\\a.txt"}, S_OK, {"C:\\Temp\\a.txt"}},
      {{"C:\\a", "C:\\Work"}, S_OK, {"C:\\a", "C:\\Work"}},
      {{long_path}, S_OK, {long_path}},  // whole, not cut to 259 characters
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Initialize(c.selection), c.result) << c.selection.size();
    EXPECT_EQ(object_->SelectedPaths(), c.kept) << c.selection.size();
  }
}

TEST_F(ShredFileMenuTest, TheEntryGoesInByPositionForEveryKindOfRequest) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, "Open");
  AppendMenuA(menu, MF_STRING, 2, "Delete");
  EXPECT_EQ(menu_->QueryContextMenu(menu, 1, 40, 41, CMF_DEFAULTONLY), 1);
  char text[64];
  EXPECT_GT(GetMenuStringA(menu, 1, text, sizeof text, MF_BYPOSITION), 0);
  EXPECT_STREQ(text, "Send to Emberbox");
  EXPECT_EQ(GetMenuItemID(menu, 1), 40u);
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  DestroyMenu(menu);
  EXPECT_EQ(menu_->GetCommandString(0, 0, nullptr, text, sizeof text), E_NOTIMPL);
}

// No exception leaves a COM method into the shell: memory that runs out while the entry goes in is
// answered with E_OUTOFMEMORY, and the menu stays as it was.
TEST_F(ShredFileMenuTest, MemoryRunningOutWhileTheEntryGoesInIsAnsweredNotThrown) {
  HMENU menu = CreatePopupMenu();
  HRESULT hr = S_OK;
  refuse_memory = true;
  try {
    hr = menu_->QueryContextMenu(menu, 0, 40, 41, 0);
  } catch (...) {
    refuse_memory = false;
    ADD_FAILURE() << "an exception left QueryContextMenu";
  }
  refuse_memory = false;
  EXPECT_EQ(hr, E_OUTOFMEMORY);
  EXPECT_EQ(GetMenuItemCount(menu), 0);
  DestroyMenu(menu);
}

TEST_F(ShredFileMenuTest, AVerbOrAnotherOffsetSendsNothing) {
  WriteHostFile(machine_.Host('C', "a.txt"), "a");
  ASSERT_EQ(Initialize({"C:\\a.txt"}), S_OK);
  EXPECT_EQ(Invoke(0x50000), E_FAIL);  // a verb string
  EXPECT_EQ(Invoke(1), E_INVALIDARG);
  EXPECT_EQ(menu_->InvokeCommand(nullptr), E_INVALIDARG);
  EXPECT_TRUE(Questions().empty());
  EXPECT_TRUE(HostExists(machine_.Host('C', "a.txt")));
}

TEST_F(ShredFileMenuTest, ChoosingItAsksAboutTheFileAloneAndSendsItOnceWhenChosenTwice) {
  testing::MakeHostFolders(machine_.Host('C', "Temp"));
  WriteHostFile(machine_.Host('C', "Temp/a.txt"), "a");
  ASSERT_EQ(Initialize({"C:\\", "C:\\Temp\\a.txt"}), S_OK);
  ui_->AnswerForm([](platform::ui::Form& f) { f["BCancel"].Click(); });
  EXPECT_EQ(Invoke(0), S_OK);  // No: nothing sent, still S_OK
  EXPECT_TRUE(HostExists(machine_.Host('C', "Temp/a.txt")));
  EXPECT_EQ(ui_->Captions("LCaption").back(), "Are you sure you want to send 'a.txt' to the Emberbox?");

  std::filesystem::remove_all(machine_.Host('C', "EMBERIZE"));  // a bin never opened: no bin folder yet
  ui_->AnswerForm([](platform::ui::Form& f) { f["BOK"].Click(); });
  EXPECT_EQ(Invoke(0), S_OK);
  EXPECT_FALSE(HostExists(machine_.Host('C', "Temp/a.txt")));
  EXPECT_EQ(Index(), "C:\\Temp\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");
  ui_->AnswerForm([](platform::ui::Form& f) { f["BOK"].Click(); });
  EXPECT_EQ(Invoke(0), S_OK);  // the item is gone: asked again, nothing more recorded
  EXPECT_EQ(Index(), "C:\\Temp\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");
  EXPECT_EQ(ui_->Events("modal").size(), 3u);
}

TEST_F(ShredFileMenuTest, ItemsInsideTheBinAreAskedAboutButNotSent) {
  WriteHostFile(machine_.Host('C', "EMBERIZE/C1.txt"), "binned");
  WriteHostFile(machine_.Host('C', "EMBERIZE/info.shr"), "C:\\x.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");
  ASSERT_EQ(Initialize({"C:\\EMBERIZE\\C1.txt"}), S_OK);
  ui_->AnswerForm([](platform::ui::Form& f) { f["BOK"].Click(); });
  EXPECT_EQ(Invoke(0), S_OK);
  EXPECT_EQ(ui_->Events("modal").size(), 1u);
  EXPECT_EQ(Index(), "C:\\x.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "EMBERIZE/C1.txt")), "binned");
}

TEST_F(ShredFileMenuTest, AFloppysFileIsShreddedInPlaceAfterBothQuestions) {
  machine_.AddDrive('A', "removable");
  WriteHostFile(machine_.Host('A', "f.txt"), "floppy");
  ASSERT_EQ(Initialize({"A:\\f.txt"}), S_OK);
  ui_->AnswerForm([](platform::ui::Form& f) { f["BOK"].Click(); });
  ui_->Answer(IDYES);
  EXPECT_EQ(Invoke(0), S_OK);
  EXPECT_EQ(Questions().size(), 2u);  // the send question, then the shred run's own
  EXPECT_FALSE(HostExists(machine_.Host('A', "f.txt")));
  EXPECT_EQ(Index(), "");
}

}  // namespace
}  // namespace emberbox::intake
