/*
 * Drives TDragInterface through its data object and through scripted drags on a temporary machine
 * whose C: bin holds one file item and one folder item with their index pairs. The tests read each
 * offered format and check which formats are accepted and enumerated. They play drops that take
 * all, some or none of the items, then run the tidy step to check the files, the index and the bin
 * icon. The last test moves a file in a child process that stops at a replace question, to show
 * that the tidy step waits for the answer.
 */
#include "restore/drag_interface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/registry/registry.h"
#include "platform/shell/shell_file_operation.h"
#include "platform/ui/message_box.h"
#include "platform/windows/windows.h"
#include "restore/drag_staging.h"
#include "restore/drag_test_support.h"
#include "restore/drag_tidy.h"
#include "store/class_ids.h"
#include "testing/scripted_ui.h"

namespace emberbox::restore {
namespace {

using testing::HostExists;
using testing::ReadHostFile;
using testing::WriteHostFile;

// Asks the data object for one format as global memory and returns all of its bytes, or
// "(refused)" when GetData fails; the medium is released after the copy.
std::string Block(IDataObject* data, CLIPFORMAT format) {
  FORMATETC asked{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (data->GetData(&asked, &medium) != S_OK) return "(refused)";
  EXPECT_EQ(medium.tymed, TYMED_HGLOBAL);
  EXPECT_EQ(medium.pUnkForRelease, nullptr);
  std::string bytes(static_cast<const char*>(GlobalLock(medium.hGlobal)), GlobalSize(medium.hGlobal));
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  return bytes;
}

// The raw bytes of a UTF-16 string, two per code unit, for comparison with the wide map.
std::string Utf16(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Writes a string value under HKEY_CLASSES_ROOT, creating the key if needed; the size counts the
// closing NUL.
void SetValue(const std::string& key, const char* name, const std::string& value) {
  HKEY handle;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(handle);
}

class DragInterfaceTest : public ::testing::Test {
 protected:
  // The index holds pairs of lines, original path then stored path: a.txt is stored as C1.txt and
  // the Reports folder as C2, and the selection names the same two items.
  void SetUp() override {
    store::PrepareBinFolders();
    WriteHostFile(Host("EMBERIZE/C1.txt"), "one");
    testing::MakeHostFolders(Host("EMBERIZE/C2"));
    WriteHostFile(Host("EMBERIZE/C2/inside.txt"), "two");
    index_ = "C:\\Docs\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\nC:\\Work\\Reports\r\nC:\\EMBERIZE\\C2\r\n";
    WriteHostFile(Host("EMBERIZE/info.shr"), index_);
    owner_.selected = {Record("C:\\Docs\\a.txt", "C:\\EMBERIZE\\C1.txt"), Record("C:\\Work\\Reports", "C:\\EMBERIZE\\C2")};
    testing::MakeHostFolders(Host("Target"));
  }
  std::string Host(const std::string& relative) const { return machine_.Host('C', relative); }

  // A data object on the drag's binding with one reference taken; each test releases it.
  IDataObject* DataObject() {
    auto* data = new TGWDragDataObject(drag_.Binding());
    data->AddRef();
    return data;
  }

  testing::TempMachine machine_;
  testing::ScriptedUi ui_;
  TestOwner owner_;
  TDragInterface drag_{owner_};
  std::string index_;
};

TEST_F(DragInterfaceTest, OffersTheStoredPathsWithTheirOldNames) {
  // C3.txt is in neither the index nor the bin; with no drag running nothing is staged, so its
  // stored path is offered as it is.
  owner_.selected.push_back(Record("C:\\Docs\\Résumé.txt", "C:\\EMBERIZE\\C3.txt"));
  IDataObject* data = DataObject();
  const std::string list = Block(data, CF_HDROP);
  ASSERT_GE(list.size(), 20u);
  EXPECT_EQ(list.substr(0, 20), std::string("\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20)) << "ANSI DROPFILES";
  // Stored paths in selection order, each ended by a NUL, with one more NUL closing the list.
  EXPECT_EQ(list.substr(20), std::string("C:\\EMBERIZE\\C1.txt\0C:\\EMBERIZE\\C2\0C:\\EMBERIZE\\C3.txt\0\0", 54));
  // Name i is the file-name part of original path i, so each name lines up with a path of the
  // list.
  EXPECT_EQ(Block(data, static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileNameMap"))),
            std::string("a.txt\0Reports\0Résumé.txt\0\0", 28));
  EXPECT_EQ(Block(data, static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileNameMapW"))),
            Utf16(std::u16string(u"a.txt\0Reports\0Résumé.txt\0\0", 26)));
  EXPECT_EQ(Block(data, CF_TEXT), "(refused)");
  // The selection is read anew for each request.
  owner_.selected.resize(1);
  EXPECT_EQ(Block(data, static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileNameMap"))), std::string("a.txt\0\0", 7));
  data->Release();
}

TEST_F(DragInterfaceTest, AcceptsOnlyItsFormatsAsGlobalMemoryContent) {
  const CLIPFORMAT map = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileNameMap"));
  const CLIPFORMAT wide = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileNameMapW"));
  struct Case {
    CLIPFORMAT format;
    DWORD aspect, tymed;
    bool accepted;
  } cases[] = {{CF_HDROP, DVASPECT_CONTENT, TYMED_HGLOBAL, true},
               {map, DVASPECT_CONTENT, TYMED_HGLOBAL, true},
               {wide, DVASPECT_CONTENT, TYMED_HGLOBAL, true},  // this platform answers as the NT family
               {CF_HDROP, 4, TYMED_HGLOBAL, false},
               {map, DVASPECT_CONTENT, TYMED_HGLOBAL | TYMED_ISTREAM, false},
               {CF_TEXT, DVASPECT_CONTENT, TYMED_HGLOBAL, false}};
  for (const Case& c : cases) {
    // Only format, aspect and tymed decide the answer.
    FORMATETC format{c.format, nullptr, c.aspect, 7, c.tymed};  // lindex and ptd are not looked at
    EXPECT_EQ(drag_.QueryGetData(format), c.accepted ? S_OK : DV_E_FORMATETC) << c.format << " " << c.tymed;
  }
  // Enumerated: the file list, then the ANSI map; never the wide one.
  IDataObject* data = DataObject();
  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  FORMATETC got[5]{};
  ULONG fetched = 0;
  // Asking for five gives S_FALSE with two fetched, because GetFormatCount is 2.
  EXPECT_EQ(formats->Next(5, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(got[0].cfFormat, CF_HDROP);
  EXPECT_EQ(got[1].cfFormat, map);
  for (const FORMATETC& f : {got[0], got[1]}) {
    EXPECT_EQ(f.ptd, nullptr);
    EXPECT_EQ(f.dwAspect, DVASPECT_CONTENT);
    EXPECT_EQ(f.lindex, -1);
    EXPECT_EQ(f.tymed, TYMED_HGLOBAL);
  }
  formats->Release();
  data->Release();
}

TEST_F(DragInterfaceTest, ADropIntoAFolderMovesTheItemsUnderTheirOldNamesAndTheTidyStepCatchesUp) {
  const std::string clsid = std::string("CLSID\\") + kEmberboxFolderClsid + "\\DefaultIcon";
  // Icon settings for the empty and the full bin, so that the tidy step's choice can be read back
  // from the default value.
  SetValue(clsid, "EMPTY", "empty.so,-101");
  SetValue(clsid, "FULL", "full.so,-102");
  auto* target = new FolderDropTarget("C:\\Target");
  target->AddRef();
  PlayedDrags drags([&] {
    // Clearing the selection in the middle of the drag shows that the drop still carries the items
    // StartDragOut kept.
    owner_.selected.clear();  // a refresh from elsewhere refills the list while the drag runs
    // Each moment gives the Esc state, the key state, the target under the mouse and the point;
    // the last one releases the button over the target.
    return std::vector<platform::DragMoment>{{false, MK_LBUTTON, nullptr, {1, 1}},
                                             {false, MK_LBUTTON, target, {5, 5}},
                                             {false, MK_LBUTTON, target, {6, 6}},
                                             {false, 0, target, {6, 6}}};
  });
  EXPECT_EQ(drag_.StartDragOut(), DRAGDROP_S_DROP);
  EXPECT_EQ(target->drops, 1);
  EXPECT_EQ(owner_.timer_starts, 1);
  // The items arrive under their old names: C1.txt as a.txt, and the C2 folder as Reports with its
  // content.
  EXPECT_EQ(ReadHostFile(Host("Target/a.txt")), "one");
  EXPECT_EQ(ReadHostFile(Host("Target/Reports/inside.txt")), "two");
  EXPECT_FALSE(HostExists(Host("EMBERIZE/C1.txt")));

  // The timer's handler: the pairs of the items that left go, and the icon shows the bin empty.
  TidyAfterDragOut();
  // Both items left, so both pairs go and the index is empty; the default icon becomes the EMPTY
  // value and the staging folder is removed.
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/info.shr")), "");
  EXPECT_EQ(platform::ReadStringValue(HKEY_CLASSES_ROOT, clsid), "empty.so,-101");
  EXPECT_FALSE(HostExists(Host("EMBERIZE/DragOut")));
  target->Release();
}

TEST_F(DragInterfaceTest, WhatTheDropTargetLeavesGoesBackIntoTheBin) {
  auto* target = new FolderDropTarget("C:\\Target");
  target->AddRef();
  // The target takes only the first item and leaves Reports in the staging folder.
  target->take = 1;
  PlayedDrags drags([&] {
    return std::vector<platform::DragMoment>{{false, MK_LBUTTON, target, {5, 5}}, {false, 0, target, {5, 5}}};
  });
  EXPECT_EQ(drag_.StartDragOut(), DRAGDROP_S_DROP);
  EXPECT_EQ(ReadHostFile(Host("Target/a.txt")), "one");
  TidyAfterDragOut();
  // The tidy step moves Reports back as C2 and keeps only its pair; the pair of a.txt goes.
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C2/inside.txt")), "two");
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/info.shr")), "C:\\Work\\Reports\r\nC:\\EMBERIZE\\C2\r\n");
  EXPECT_FALSE(HostExists(Host("EMBERIZE/DragOut")));
  target->Release();
}

TEST_F(DragInterfaceTest, ADragCancelledWithEscOrDroppedNowhereChangesNothing) {
  auto* target = new FolderDropTarget("C:\\Target");
  target->AddRef();
  const std::vector<std::vector<platform::DragMoment>> drags_played = {
      {{false, MK_LBUTTON, target, {5, 5}}, {true, MK_LBUTTON, target, {5, 5}}},  // Esc over the target
      {{false, MK_LBUTTON, nullptr, {5, 5}}, {false, 0, nullptr, {5, 5}}},       // released over nothing
  };
  for (size_t i = 0; i < drags_played.size(); ++i) {
    PlayedDrags drags([&] { return drags_played[i]; });
    // Esc makes StartDrag answer DRAGDROP_S_CANCEL; a release over nothing still answers
    // DRAGDROP_S_DROP, but with no effect. In both cases the items go back at once.
    EXPECT_EQ(drag_.StartDragOut(), i == 0 ? DRAGDROP_S_CANCEL : DRAGDROP_S_DROP);
    EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "one") << i;
    EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C2/inside.txt")), "two") << i;
    EXPECT_FALSE(HostExists(Host("EMBERIZE/DragOut"))) << i;
    EXPECT_EQ(ReadHostFile(Host("EMBERIZE/info.shr")), index_) << i;
  }
  EXPECT_EQ(target->drops, 0);
  EXPECT_EQ(owner_.timer_starts, 1) << "only the drag that was let go starts the timer, not the one cancelled";
  target->Release();
}

// The drop target is another process, whose move asks whether to replace a file of the same name: the
// tidy step waits while that question is open, and catches up once it is answered.
TEST_F(DragInterfaceTest, TheTidyStepWaitsWhileAnotherProcessAsksWhetherToReplaceAFile) {
  // An extra pair whose stored item does not exist, so any compaction would show in the index.
  WriteHostFile(Host("EMBERIZE/info.shr"), index_ + "C:\\gone\r\nC:\\EMBERIZE\\C9\r\n");
  WriteHostFile(Host("Target/a.txt"), "older");
  // The child moves C1.txt onto the existing a.txt; its message hook sends 'a' once the replace
  // question is open, and answers Yes only on receiving 'y'.
  testing::ChildProcess target([](testing::ChildProcess& self) {
    testing::ScriptedUi ui;
    ui->AnswerMessage([&self](const platform::ui::MessageBoxRequest& box) {
      self.Send(box.caption == "Confirm File Replace" ? 'a' : '?');  // asking now
      return self.Receive() == 'y' ? IDYES : IDNO;
    });
    SHFILEOPSTRUCTA move{};
    move.wFunc = FO_MOVE;
    move.pFrom = "C:\\EMBERIZE\\C1.txt\0";
    move.pTo = "C:\\Target\\a.txt\0";
    move.fFlags = FOF_MULTIDESTFILES;
    return SHFileOperationA(&move);
  });
  // The tidy step starts only after the question is open.
  ASSERT_EQ(target.Receive(), 'a');
  int waits = 0;
  // A 5 ms step with a hook on each wait. The index must still differ from index_, which is what
  // compacting would give while C1.txt is still in the bin. The third wait answers the question.
  TidyAfterDragOut(std::chrono::milliseconds(5), [&](std::chrono::milliseconds step) {
    EXPECT_NE(ReadHostFile(Host("EMBERIZE/info.shr")), index_) << "compacted while the question was open";
    if (++waits == 3) target.Send('y');
    std::this_thread::sleep_for(step);
  });
  if (waits < 3) target.Send('y');  // it did not wait: the question is answered all the same
  EXPECT_EQ(target.Wait(), 0);
  EXPECT_GE(waits, 3);
  // After the answer, the move has replaced a.txt, and the tidy step has dropped the pairs of
  // C1.txt and of the missing item, keeping only Reports.
  EXPECT_EQ(ReadHostFile(Host("Target/a.txt")), "one");
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/info.shr")), "C:\\Work\\Reports\r\nC:\\EMBERIZE\\C2\r\n");
}

}  // namespace
}  // namespace emberbox::restore
