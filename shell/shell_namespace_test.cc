// The bin's namespace folder, its drop target and the bin icon's context menu, driven through their
// COM interfaces as the shell drives them, on a temporary machine with a scripted user.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/com/drop_files.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_box.h"
#include "shell/drop_shred.h"
#include "shell/emberbox_folder.h"
#include "shell/emberbox_menu.h"
#include "store/bin_folders.h"
#include "store/class_ids.h"
#include "testing/scripted_ui.h"
#include "testing/temp_machine.h"

namespace emberbox::shell {
namespace {

using testing::HostExists;
using testing::ReadHostFile;
using testing::WriteHostFile;

// Queries `object` for T through T::iid and expects S_OK; the returned pointer carries a new
// reference that the caller must release.
template <typename T, typename Object>
T* Ask(Object* object) {
  T* asked = nullptr;
  EXPECT_EQ(object->QueryInterface(T::iid, reinterpret_cast<void**>(&asked)), S_OK);
  return asked;
}

class ShellNamespaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store::PrepareBinFolders();
    // The folder is made with no reference and then asked for IShellFolder, so folder_ holds its
    // only one.
    folder_ = Ask<IShellFolder>(new TEmberboxFolder);
  }
  void TearDown() override {
    if (folder_) folder_->Release();
    // Every COM object a test made, the folder included, must be gone by now, so a leaked
    // reference fails the test.
    EXPECT_EQ(platform::ComModuleObjectCount(), 0);
  }
  std::string Index() const { return ReadHostFile(machine_.Host('C', "EMBERIZE/info.shr")); }
  // Puts a file on drive C: and lists it in the bin as sent from C:\was\NAME.
  void Bin(const std::string& stored) {
    WriteHostFile(machine_.Host('C', "EMBERIZE/" + stored), "binned");
    // Each index entry is two CRLF-ended lines, the original path and then the stored path; the
    // new pair is appended to what the index already holds.
    WriteHostFile(machine_.Host('C', "EMBERIZE/info.shr"),
                  Index() + "C:\\was\\" + stored + "\r\nC:\\EMBERIZE\\" + stored + "\r\n");
  }
  IDropTarget* DropTarget() {
    IDropTarget* target = nullptr;
    EXPECT_EQ(folder_->CreateViewObject(nullptr, IID_IDropTarget, reinterpret_cast<void**>(&target)), S_OK);
    return target;
  }

  testing::TempMachine machine_;
  testing::ScriptedUi ui_;
  IShellFolder* folder_ = nullptr;
};

TEST_F(ShellNamespaceTest, TheFolderAnswersItsTwoInterfacesAndNothingElseOfTheShells) {
  IPersistFolder* persist = Ask<IPersistFolder>(folder_);
  CLSID id{};
  EXPECT_EQ(persist->GetClassID(&id), S_OK);
  EXPECT_EQ(id, platform::GuidFromString(kEmberboxFolderClsid).value());
  // Initialize prepares the bin anew, whatever ID list it is given.
  std::filesystem::remove_all(machine_.Host('C', "EMBERIZE"));
  EXPECT_EQ(persist->Initialize(nullptr), S_OK);
  EXPECT_TRUE(HostExists(machine_.Host('C', "EMBERIZE/info.shr")));
  persist->Release();
  // A non-null sentinel: a call that clears it shows that it wrote the out pointer.
  void* none = &none;
  // IPersistFolder derives from IPersist, yet only the declared interfaces are answered.
  EXPECT_EQ(folder_->QueryInterface(IID_IPersist, &none), E_NOINTERFACE);

  // A sentinel that stays 0x1234 shows that GetAttributesOf wrote nothing.
  ULONG attributes = 0x1234;
  STRRET name{};
  EXPECT_EQ(folder_->GetAttributesOf(0, nullptr, &attributes), E_NOTIMPL);
  EXPECT_EQ(attributes, 0x1234u);
  EXPECT_EQ(folder_->GetDisplayNameOf(nullptr, SHGDN_NORMAL, &name), E_NOTIMPL);
  EXPECT_EQ(folder_->CompareIDs(0, nullptr, nullptr), E_NOTIMPL);
  // Any non-null value will do; ParseDisplayName must set it to null.
  LPITEMIDLIST item = reinterpret_cast<LPITEMIDLIST>(&name);
  EXPECT_EQ(folder_->BindToObject(nullptr, nullptr, IID_IShellFolder, &none), E_NOTIMPL);
  EXPECT_EQ(folder_->ParseDisplayName(nullptr, nullptr, nullptr, nullptr, &item, nullptr), E_NOTIMPL);
  EXPECT_EQ(item, nullptr);

  // Every view object but the drop target is refused (the bin's view comes with its own class), and
  // the out pointer holds nothing after a refusal.
  for (const IID& iid : {IID_IShellFolder, IID_IUnknown, IID_IContextMenu, IID_IEnumIDList}) {
    none = &none;
    EXPECT_EQ(folder_->CreateViewObject(nullptr, iid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
  }
  for (const IID& iid : {IID_IExtractIconA, IID_IDropTarget, IID_IShellFolder}) {
    none = &none;
    EXPECT_EQ(folder_->GetUIObjectOf(nullptr, 0, nullptr, iid, nullptr, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
  }
}

TEST_F(ShellNamespaceTest, EnumObjectsListsEveryBinnedItemWhateverKindIsAskedFor) {
  Bin("C1.txt");
  // C2 is a folder listed by writing its index pair directly, so the bin holds one file and one
  // folder.
  std::filesystem::create_directories(machine_.Host('C', "EMBERIZE/C2"));
  WriteHostFile(machine_.Host('C', "EMBERIZE/info.shr"), Index() + "C:\\docs\r\nC:\\EMBERIZE\\C2\r\n");
  for (DWORD flags : {SHCONTF_FOLDERS, SHCONTF_NONFOLDERS, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS}) {
    IEnumIDList* items = nullptr;
    ASSERT_EQ(folder_->EnumObjects(nullptr, flags, &items), S_OK);
    int count = 0;
    // Next hands out each item as a new ID list, which the test frees; any answer other than S_OK
    // ends the listing.
    for (LPITEMIDLIST item; items->Next(1, &item, nullptr) == S_OK; ++count) ILFree(item);
    EXPECT_EQ(count, 2) << flags;
    EXPECT_EQ(items->Release(), 0u);  // the caller held the only reference
  }
}

TEST_F(ShellNamespaceTest, TheDropTargetHoldsItsFolderAndTheMenuIsTheCallersAlone) {
  IDropTarget* target = DropTarget();
  ASSERT_TRUE(target);
  // The caller holds the target's only reference, so AddRef gives 2 and Release gives 1.
  EXPECT_EQ(target->AddRef(), 2u);
  EXPECT_EQ(target->Release(), 1u);
  EXPECT_EQ(folder_->Release(), 1u);  // the test's reference is gone, the drop target's is not
  folder_ = nullptr;
  // Folder and target both live, because the target's reference keeps the folder alive; releasing
  // the target then destroys both.
  EXPECT_EQ(platform::ComModuleObjectCount(), 2);
  target->Release();
  EXPECT_EQ(platform::ComModuleObjectCount(), 0);

  folder_ = Ask<IShellFolder>(new TEmberboxFolder);
  IContextMenu* menu = nullptr;
  ASSERT_EQ(folder_->GetUIObjectOf(nullptr, 0, nullptr, IID_IContextMenu, nullptr, reinterpret_cast<void**>(&menu)),
            S_OK);
  // The menu is also the caller's alone: one Release destroys it.
  EXPECT_EQ(menu->Release(), 0u);
}

TEST_F(ShellNamespaceTest, ADragWithAFileListShowsMoveWhateverKeysAreHeldAndTheDropSendsIt) {
  WriteHostFile(machine_.Host('C', "a.txt"), "a");
  IDataObject* files = platform::CreatePathDataObject({"C:\\a.txt"}, platform::DropForm::kAnsi);
  IDropTarget* target = DropTarget();
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->DragOver(0, {}, &effect), S_OK);  // no DragEnter yet: nothing is accepted
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  // Plain, Ctrl and Shift drags all get move, although the source offers only copy.
  for (DWORD keys : {MK_LBUTTON, MK_LBUTTON | MK_CONTROL, MK_LBUTTON | MK_SHIFT}) {
    effect = DROPEFFECT_COPY;  // the source allows copying only
    EXPECT_EQ(target->DragEnter(files, keys, {}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_MOVE) << keys;
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragOver(keys, {}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_MOVE) << keys;
  }
  EXPECT_EQ(target->DragLeave(), S_OK);
  effect = DROPEFFECT_LINK;
  EXPECT_EQ(target->DragOver(0, {}, &effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_MOVE);  // the verdict outlives DragLeave

  // The scripted user confirms the send question by clicking BOK.
  ui_->AnswerForm([](platform::ui::Form& form) { form["BOK"].Click(); });
  effect = DROPEFFECT_COPY;
  // Even with Ctrl held at the drop, the file is moved into the bin.
  EXPECT_EQ(target->Drop(files, MK_CONTROL, {}, &effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_COPY);  // left as passed in
  // The index now pairs the original path with the file's stored name on drive C:.
  EXPECT_EQ(Index(), "C:\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");
  EXPECT_FALSE(HostExists(machine_.Host('C', "a.txt")));
  files->Release();
  target->Release();
}

TEST_F(ShellNamespaceTest, TextWithoutAFileListShowsNoEffectAndItsDropFailsAndRefreshesTheIcon) {
  const std::string icon_key = std::string("CLSID\\") + kEmberboxFolderClsid + "\\DefaultIcon";
  // The icon key's EMPTY value names the empty-bin icon, and its default value starts stale, so
  // the check below can see the refresh.
  platform::CreateRegKey(HKEY_CLASSES_ROOT, icon_key, "EMPTY", "empty.ico");
  platform::CreateRegKey(HKEY_CLASSES_ROOT, icon_key, "", "stale.ico");
  // CF_TEXT with its terminating NUL (9 bytes), but no file list.
  IDataObject* text = platform::CreateDataObject({{CF_TEXT, std::string("C:\\a.txt", 9)}});
  IDropTarget* target = DropTarget();
  DWORD effect = DROPEFFECT_MOVE;
  EXPECT_EQ(target->DragEnter(text, 0, {}, &effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  effect = DROPEFFECT_MOVE;
  EXPECT_EQ(target->DragOver(0, {}, &effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  effect = DROPEFFECT_MOVE;
  // Drop does not look at the verdict; the send finds no path, so the drop fails.
  EXPECT_EQ(target->Drop(text, 0, {}, &effect), E_FAIL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  // With the bin empty, the refresh copies the EMPTY icon into the default value.
  EXPECT_EQ(platform::ReadStringValue(HKEY_CLASSES_ROOT, icon_key), "empty.ico");
  EXPECT_TRUE(ui_->Events("modal").empty());  // nothing was asked
  text->Release();
  target->Release();
}

TEST_F(ShellNamespaceTest, CanAcceptDropAndChooseDropEffect) {
  // A wide-character file list is accepted just like the ANSI one.
  IDataObject* files = platform::CreatePathDataObject({"C:\\x"}, platform::DropForm::kWide);
  IDataObject* text = platform::CreateDataObject({{CF_TEXT, "x"}});
  const DropVerdict yes = CanAcceptDrop(files), no = CanAcceptDrop(text);
  EXPECT_TRUE(yes.accept);
  EXPECT_EQ(yes.effect, DROPEFFECT_MOVE);
  EXPECT_FALSE(no.accept);
  EXPECT_EQ(no.effect, DROPEFFECT_NONE);
  EXPECT_EQ(yes.result, S_OK);
  EXPECT_EQ(no.result, S_OK);
  EXPECT_EQ(ChooseDropEffect(true).effect, DROPEFFECT_MOVE);
  EXPECT_EQ(ChooseDropEffect(false).effect, DROPEFFECT_NONE);
  files->Release();
  text->Release();
}

// The bin icon's menu, built into a menu that already holds two of the shell's entries.
class BinMenuTest : public ShellNamespaceTest {
 protected:
  void SetUp() override {
    ShellNamespaceTest::SetUp();
    menu_ = Ask<IContextMenu>(new TEmberboxMenu);
    hmenu_ = CreatePopupMenu();
    // Two entries, with ids 1 and 2 at positions 0 and 1, so an insertion at index 1 lands between
    // them.
    AppendMenuA(hmenu_, MF_STRING, 1, "Open");
    AppendMenuA(hmenu_, MF_STRING, 2, "Properties");
  }
  void TearDown() override {
    DestroyMenu(hmenu_);
    menu_->Release();
    ShellNamespaceTest::TearDown();
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < GetMenuItemCount(hmenu_); ++i) {
      char text[64] = "";
      GetMenuStringA(hmenu_, i, text, sizeof text, MF_BYPOSITION);
      // Separators read as "-", told apart by the MF_SEPARATOR bit of GetMenuState.
      texts.push_back(GetMenuState(hmenu_, i, MF_BYPOSITION) & MF_SEPARATOR ? "-" : text);
    }
    return texts;
  }
  HRESULT Invoke(std::uintptr_t verb) {
    // lpVerb carries the command offset as an integer cast to a pointer, so its high word is zero
    // for offsets; nShow is 1.
    CMINVOKECOMMANDINFO info{sizeof info, 0, nullptr, reinterpret_cast<LPCSTR>(verb), nullptr, nullptr, 1, 0, nullptr};
    return menu_->InvokeCommand(&info);
  }

  IContextMenu* menu_ = nullptr;
  HMENU hmenu_ = nullptr;
};

TEST_F(BinMenuTest, EmberizeAllIsOfferedOnlyWhileAnIndexFileListsSomething) {
  IShellExtInit* init = Ask<IShellExtInit>(menu_);
  // Without a data object Initialize refuses; an empty data object is enough.
  EXPECT_EQ(init->Initialize(nullptr, nullptr, nullptr), E_INVALIDARG);
  IDataObject* data = platform::CreateDataObject({});
  EXPECT_EQ(init->Initialize(nullptr, data, nullptr), S_OK);
  data->Release();
  init->Release();

  // Empty index files, missing ones, and a bin folder holding files its index does not list.
  EXPECT_EQ(menu_->QueryContextMenu(hmenu_, 1, 100, 200, CMF_NORMAL), 0);
  // A missing index file also leaves the menu without the entry.
  std::filesystem::remove(machine_.Host('C', "EMBERIZE/info.shr"));
  EXPECT_EQ(menu_->QueryContextMenu(hmenu_, 1, 100, 200, CMF_NORMAL), 0);
  // PrepareBinFolders restores the index. A file in the bin folder that the index does not list
  // still leaves the bin empty.
  store::PrepareBinFolders();
  WriteHostFile(machine_.Host('C', "EMBERIZE/C1.txt"), "unlisted");
  EXPECT_EQ(menu_->QueryContextMenu(hmenu_, 1, 100, 200, CMF_NORMAL), 0);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Open", "Properties"}));

  Bin("C2.txt");
  // CMF_DEFAULTONLY still gets the entries. The separator takes first_command 100 and the entry
  // takes 101.
  EXPECT_EQ(menu_->QueryContextMenu(hmenu_, 1, 100, 200, CMF_DEFAULTONLY), 2);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Open", "-", "Emberize all", "Properties"}));
  EXPECT_EQ(GetMenuItemID(hmenu_, 1), 100u);
  EXPECT_EQ(GetMenuItemID(hmenu_, 2), 101u);
}

TEST_F(BinMenuTest, OnlyOffsetOneShredsTheBinAndOnlyAfterYes) {
  Bin("C1.txt");
  // The separator's offset, one past the entry, and a verb string whose address ends in 0x0001.
  for (std::uintptr_t verb : {std::uintptr_t{0}, std::uintptr_t{2}, std::uintptr_t{0x70001}}) {
    EXPECT_EQ(Invoke(verb), S_OK) << verb;
  }
  // None of the three offsets showed a message.
  EXPECT_TRUE(ui_->Events("message").empty());
  // The shred run asks first, and answering No leaves the file in the bin.
  ui_->Answer(IDNO);
  EXPECT_EQ(Invoke(1), S_OK);
  EXPECT_EQ(ui_->Events("message").size(), 1u);
  EXPECT_TRUE(HostExists(machine_.Host('C', "EMBERIZE/C1.txt")));
  ui_->Answer(IDYES);
  EXPECT_EQ(Invoke(1), S_OK);
  // Answering Yes shreds the file and empties the index.
  EXPECT_FALSE(HostExists(machine_.Host('C', "EMBERIZE/C1.txt")));
  EXPECT_EQ(Index(), "");
  EXPECT_EQ(menu_->QueryContextMenu(hmenu_, 0, 1, 2, CMF_NORMAL), 0);  // the bin is empty now
}

}  // namespace
}  // namespace emberbox::shell
