// Context menus as the file manager builds them: handlers found in the registry for files and for
// folders, each made through CoCreateInstance, left out when Initialize fails, given command ranges of
// their own and called back with their own offsets; and a drag driven over a drop target.
#include "platform/shell/context_menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/com/drop_files.h"
#include "platform/shell/desktop_drop.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

// Each test clears this in SetUp. Handler 3 never appends, because it fails before recording.
std::vector<std::string> calls;  // what the handlers were asked, in order

// The GUIDs differ only in n, both in the first field and in the last byte.
constexpr CLSID Class(BYTE n) { return {0x6E0C1A00u + n, 0x51A2, 0x4F3B, {0x8D, 0x11, 0, 0, 0, 0, 0, n}}; }

// Handler n: 1 adds "&Shred" and "Other", 2 adds "Folder thing", 3 fails Initialize.
template <BYTE n>
class Handler : public Implements<TComObject, IShellExtInit, IContextMenu> {
 public:
  HRESULT Initialize(LPCITEMIDLIST, IDataObject* data, HKEY) override {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    // Initialize needs a CF_HDROP on the data object. DragQueryFileA with index 0xFFFFFFFF returns
    // the number of files, so "1 init 2" means two paths were handed over.
    if (n == 3 || FAILED(data->GetData(&format, &medium))) return E_FAIL;
    calls.push_back(std::to_string(n) + " init " + std::to_string(DragQueryFileA(medium.hGlobal, 0xFFFFFFFF, nullptr, 0)));
    ReleaseStgMedium(&medium);
    return S_OK;
  }
  HRESULT QueryContextMenu(HMENU menu, UINT index, UINT first, UINT, UINT) override {
    calls.push_back(std::to_string(n) + " query " + std::to_string(index) + " " + std::to_string(first));
    if (n == 2) {
      InsertMenuA(menu, index, MF_BYPOSITION, first, "Folder thing");
      // The return value is the number of ids used, which AddHandler reads as the handler's range
      // size.
      return 1;
    }
    InsertMenuA(menu, index, MF_BYPOSITION, first, "&Shred");
    InsertMenuA(menu, index + 1, MF_BYPOSITION, first + 1, "Other");
    return 2;
  }
  HRESULT InvokeCommand(LPCMINVOKECOMMANDINFO info) override {
    calls.push_back(std::to_string(n) + " invoke " + std::to_string(reinterpret_cast<std::uintptr_t>(info->lpVerb)));
    return S_OK;
  }
  HRESULT GetCommandString(std::uintptr_t, UINT, UINT*, LPSTR, UINT) override { return E_NOTIMPL; }
};

class ContextMenusTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The function-local static registers the three factories and platform classes once per
    // process, however many suites run.
    static bool made = [] {
      new TComObjectFactory(Class(1), "One", "", ThreadingModel::kApartment, CreateObject<Handler<1>>);
      new TComObjectFactory(Class(2), "Two", "", ThreadingModel::kApartment, CreateObject<Handler<2>>);
      new TComObjectFactory(Class(3), "Three", "", ThreadingModel::kApartment, CreateObject<Handler<3>>);
      for (BYTE n : {1, 2, 3}) RegisterPlatformClass(Class(n), ComServerGetClassObject);
      return true;
    }();
    (void)made;
  }
  void SetUp() override {
    CoInitialize(nullptr);
    calls.clear();
    testing::MakeHostFolders(machine_.Host('C', "Docs"));
    testing::WriteHostFile(machine_.Host('C', "a.txt"), "a");
  }
  void TearDown() override {
    // Each handler object must be released by the time a test ends, which the menu's destructor
    // does.
    EXPECT_EQ(ComModuleObjectCount(), 0);
    CoUninitialize();
  }
  static void Handles(const char* kind, const std::string& subkey, BYTE n) {
    // The default value of the subkey names the class. The subkey's name may differ, as "Named"
    // shows.
    CreateRegKey(HKEY_CLASSES_ROOT, std::string(kind) + "\\ShellEx\\ContextMenuHandlers\\" + subkey, "",
                 GuidToString(Class(n)));
  }
  static std::vector<std::string> Texts(HMENU menu) {
    std::vector<std::string> texts;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      char text[64] = "";
      GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
      texts.push_back(std::string(text) + ":" + std::to_string(GetMenuItemID(menu, i)));
    }
    return texts;
  }

  testing::TempMachine machine_;
};

TEST_F(ContextMenusTest, HandlersOfFilesAndFoldersEachGetARangeAndTheirOwnOffsets) {
  // For a file, only "*" counts. Class 3 drops out in Initialize, "Named" resolves to class 1, and
  // "NoClass" gives no GUID, so only "&Shred:1" and "Other:2" remain.
  Handles("*", GuidToString(Class(3)), 3);     // fails Initialize: left out
  Handles("*", "Named", 1);                     // named by its value
  Handles("Folder", GuidToString(Class(1)), 1);  // the same class for folders: asked once
  Handles("Folder", GuidToString(Class(2)), 2);
  CreateRegKey(HKEY_CLASSES_ROOT, "*\\ShellEx\\ContextMenuHandlers\\NoClass", "", "not a class id");

  std::string error;
  auto menu = BuildFileContextMenu({"C:\\a.txt"}, CMF_NORMAL, &error);
  ASSERT_TRUE(menu) << error;
  EXPECT_EQ(Texts(menu->menu()), (std::vector<std::string>{"&Shred:1", "Other:2"}));
  menu.reset();

  calls.clear();
  menu = BuildFileContextMenu({"C:\\a.txt", "C:\\Docs"}, CMF_NORMAL, &error);
  ASSERT_TRUE(menu) << error;
  EXPECT_EQ(Texts(menu->menu()), (std::vector<std::string>{"&Shred:1", "Other:2", "Folder thing:3"}));
  // With a folder added, class 1 is asked once even though both keys list it. Class 2 is then
  // asked to insert at position 2 with ids starting at 3, since class 1 took ids 1 and 2.
  EXPECT_EQ(calls, (std::vector<std::string>{"1 init 2", "1 query 0 1", "2 init 2", "2 query 2 3"}));
  EXPECT_EQ(menu->Handlers(), (std::vector<CLSID>{Class(1), Class(2)}));

  EXPECT_EQ(menu->FindCommand("Shred"), 1u);  // without its & mark
  EXPECT_EQ(menu->FindCommand("Folder thing"), 3u);
  EXPECT_EQ(menu->FindCommand("Nothing"), 0u);
  calls.clear();
  // Id 2 reaches class 1 as offset 1 and id 3 reaches class 2 as offset 0. Id 4 is past every
  // range, so it records nothing.
  EXPECT_EQ(menu->Invoke(2), S_OK);
  EXPECT_EQ(menu->Invoke(3), S_OK);
  EXPECT_EQ(menu->Invoke(4), E_INVALIDARG);
  EXPECT_EQ(calls, (std::vector<std::string>{"1 invoke 1", "2 invoke 0"}));
}

TEST_F(ContextMenusTest, ASelectionWithAMissingPathHasNoMenu) {
  std::string error;
  EXPECT_FALSE(BuildFileContextMenu({"C:\\a.txt", "C:\\gone.txt"}, CMF_NORMAL, &error));
  EXPECT_EQ(error, "C:\\gone.txt: no such file or folder");
  // An empty selection also fails. Its error text is not checked here.
  EXPECT_FALSE(BuildFileContextMenu({}, CMF_NORMAL, &error));
}

// A drop target that proposes `effect` and records the calls.
class Target : public Implements<TInterfacedObject, IDropTarget> {
 public:
  explicit Target(DWORD effect) : effect_(effect) {}
  HRESULT DragEnter(IDataObject*, DWORD keys, POINTL, DWORD* effect) override {
    log += "enter" + std::to_string(keys) + " ";
    *effect = effect_;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
    log += "over ";
    *effect = effect_;
    return S_OK;
  }
  HRESULT DragLeave() override {
    log += "leave";
    return S_OK;
  }
  HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    log += "drop";
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  std::string log;

 private:
  DWORD effect_;
};

TEST_F(ContextMenusTest, ADragIsDroppedOnlyWhereTheTargetProposesAnEffect) {
  IDataObject* data = CreatePathDataObject({"C:\\a.txt"}, DropForm::kAnsi);
  for (DWORD effect : {DROPEFFECT_MOVE, DROPEFFECT_NONE}) {
    auto* target = new Target(effect);
    // The test holds its own reference for the whole drag and gives it up after the checks.
    target->AddRef();
    const DropOutcome outcome = DriveDrop(target, data, MK_LBUTTON | MK_CONTROL);
    // The key state 9 is MK_LBUTTON | MK_CONTROL. When the target proposes no effect, the drag
    // ends in DragLeave and E_ABORT instead of Drop.
    EXPECT_EQ(target->log, effect ? "enter9 over drop" : "enter9 over leave");
    EXPECT_EQ(outcome.result, effect ? S_OK : E_ABORT);
    EXPECT_EQ(outcome.over_effect, effect);
    target->Release();
  }
  data->Release();
  LPITEMIDLIST none = nullptr;
  // A null item is refused before anything is bound.
  EXPECT_EQ(BindToDesktopItem(none, IID_IUnknown, reinterpret_cast<void**>(&none)), E_INVALIDARG);
}

}  // namespace
}  // namespace emberbox::platform
