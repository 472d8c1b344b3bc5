// The library as a COM server, through dlopen and the registry only: its registration compared with
// the whole table of keys and values written out here, a registry failure at each write in turn,
// unregistration and what it leaves, objects of every class made through CoCreateInstance, and the
// shell's menus, Send To and drop driving them.
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/com_object.h"
#include "platform/base/error_report.h"
#include "platform/base/fault_injection.h"
#include "platform/files/paths.h"
#include "platform/registry/registry.h"
#include "platform/shell/context_menus.h"
#include "platform/shell/send_to.h"
#include "platform/shell/shell_desktop.h"
#include "platform/ui/message_box.h"
#include "platform/shell/shell_folders.h"
#include "platform/shell/shell_extension.h"
#include "platform/shell/shell_link.h"
#include "platform/com/task_allocator.h"
#include "testing/registry_dump.h"
#include "testing/scripted_ui.h"
#include "testing/shell_link_reader.h"
#include "testing/temp_machine.h"

namespace {

using emberbox::testing::ReadHostFile;
using emberbox::testing::DumpDifference;
using Registry = emberbox::testing::RegistryDump;

Registry Dump(std::initializer_list<const char*> hives = {"HKCR", "HKLM"}) {
  return emberbox::testing::DumpRegistry(hives);
}

// The classes, as this library registers them.
const std::string S = "{C077D8E0-10C3-4A00-9145-BAF67CA05493}";  // the bin's folder
const std::string M = "{CF80DBC5-A7B0-4E32-8925-5F7BB256A799}";  // the bin icon's context menu
const std::string F = "{8A0FB33B-8F21-41AD-8DBA-3978A8F13EFD}";  // the file context menu
const std::string R = "{FBB294C1-A230-4708-A512-5A7CF84039A7}";  // the property sheet page
const std::string kLibId = "{0A32393B-E114-4B0F-B30F-194853064784}";
const std::string kNamespace = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\Namespace\\";
const std::string kApprovedNt = "SOFTWARE\\Microsoft\\WindowsNT\\CurrentVersion\\Shell Extensions\\Approved";
const std::string kApproved9x = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

std::string Upper(std::string_view text) { return emberbox::platform::UpperCase(text); }

// The registry as a sequence of writes makes it, counting the writes as the registry does: a key
// creation that makes any key counts one, each value set and each security change one. With `fail_at`
// the write of that number fails and ends the sequence, unless its step is one whose failure goes
// unnoticed.
class Model {
 public:
  explicit Model(int fail_at = 0) : fail_at_(fail_at) {}

  // Creates `key` with the keys on the way and sets `name` ("" the default value).
  void Set(const std::string& hive, const std::string& key, const std::string& name, const std::string& data,
           DWORD type = 1, bool noticed = true) {
    if (ended_) return;
    const std::string path = Key(hive, key);
    std::vector<std::string> keys;  // the keys on the way, the hive's own subkey first
    for (size_t at = path.find('\\', hive.size() + 1);; at = path.find('\\', at + 1)) {
      keys.push_back(path.substr(0, at));
      if (at == std::string::npos) break;
    }
    if (std::any_of(keys.begin(), keys.end(), [this](const std::string& k) { return !entries_.count(k); })) {
      if (Fails(noticed)) return;
      for (const std::string& k : keys) entries_[k] = "";
    }
    if (Fails(noticed)) return;
    entries_[path + "|" + Upper(name)] = std::to_string(type) + ":" + data + (type == 1 ? std::string(1, '\0') : "");
  }
  void OpenToEveryone(const std::string& hive, const std::string& key) {
    if (ended_ || Fails(true)) return;
    entries_[Key(hive, key) + "|(dacl)"] = "null";
  }
  // A key is deleted only when it has no subkeys, with its values and security.
  void DeleteKey(const std::string& hive, const std::string& key) {
    const std::string path = Key(hive, key);
    for (const auto& [name, value] : entries_) {
      if (name.size() > path.size() && name.compare(0, path.size() + 1, path + "\\") == 0) return;
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
      it = it->first == path || it->first.rfind(path + "|", 0) == 0 ? entries_.erase(it) : std::next(it);
    }
  }
  void DeleteValue(const std::string& hive, const std::string& key, const std::string& name) {
    entries_.erase(Key(hive, key) + "|" + Upper(name));
  }
  // A step with no registry write (the shortcut): reached or not.
  void Mark(const std::string& what) {
    if (!ended_) marks_.push_back(what);
  }

  const Registry& entries() const { return entries_; }
  bool ended() const { return ended_; }
  bool Reached(const std::string& what) const { return std::find(marks_.begin(), marks_.end(), what) != marks_.end(); }
  int writes() const { return writes_; }

 private:
  static std::string Key(const std::string& hive, std::string key) {
    while (!key.empty() && key.back() == '\\') key.pop_back();
    return hive + "\\" + Upper(key);
  }
  bool Fails(bool noticed) {
    if (++writes_ != fail_at_) return false;
    if (noticed) ended_ = true;
    return true;
  }
  int fail_at_;
  int writes_ = 0;
  bool ended_ = false;
  Registry entries_;
  std::vector<std::string> marks_;
};

// The whole registration, in order, for the library at `p` (whose short form is itself: there are
// no 8.3 names) on the NT platform or another.
void Register(Model& m, const std::string& p, bool nt) {
  const std::string pp = p;  // P'
  const std::string server = p.find(' ') == std::string::npos ? p : pp;
  const std::string folder = p.substr(0, p.find_last_of('/'));
  const std::string lib = "TypeLib\\" + kLibId + "\\1.0";
  // The type library.
  m.Set("HKCR", lib, "", "Shredder Library");
  m.Set("HKCR", lib + "\\0\\win64", "", p);
  m.Set("HKCR", lib + "\\FLAGS", "", "0");
  m.Set("HKCR", lib + "\\HELPDIR", "", folder);
  // The folder class: the runtime's two steps, then the factory's own.
  const std::string s = "CLSID\\" + S;
  const std::string a = nt ? kApprovedNt : kApproved9x;
  m.Set("HKCR", s, "", "Emberbox");                                                  // 1
  m.Set("HKCR", s + "\\InprocServer32", "", server);                                 // 2
  m.Set("HKLM", a, S, "Emberbox");                                                   // 3
  m.Set("HKLM", a, M, "vantrel Emberbox Context Menu");                              // 4
  m.Set("HKLM", a, F, "vantrel Emberbox Context Menu");                              // 5
  m.Set("HKLM", a, R, "vantrel Emberbox Properties");                                // 6
  m.Set("HKCR", s + "\\InprocServer32", "", pp);                                     // 7
  m.Set("HKCR", s + "\\InProcServer32\\", "ThreadingModel", "Apartment");            // 8
  m.Set("HKLM", kNamespace + S, "", "Emberbox");                                     // 9
  m.Set("HKCR", s + "\\ShellFolder\\", "Attributes", std::string("\x40\x01\x00\x20", 4), 3);  // 10
  m.Set("HKCR", s + "\\DefaultIcon", "", pp + ",-101");                              // 11
  m.Set("HKCR", s + "\\DefaultIcon\\", "EMPTY", pp + ",-101");                       // 12
  m.Set("HKCR", s + "\\DefaultIcon\\", "FULL", pp + ",-102");                        // 13
  if (nt) m.OpenToEveryone("HKCR", s + "\\DefaultIcon");                             // 14
  m.Set("HKCR", s + "\\ShellEx\\ContextMenuHandlers\\" + M, "", M);                  // 15
  if (nt) m.OpenToEveryone("HKCR", s + "\\ShellEx\\ContextMenuHandlers\\");          // 16
  m.Set("HKCR", s + "\\ShellEx\\PropertySheetHandlers\\" + R, "", R);                // 17
  if (nt) m.OpenToEveryone("HKCR", s + "\\ShellEx\\PropertySheetHandlers\\");        // 18
  m.Set("HKCR", s + "\\ShredNumber", "", "1");                                       // 19
  m.Set("HKCR", "*\\ShellEx\\ContextMenuHandlers\\" + F, "", F);                     // 20
  m.Set("HKCR", "Folder\\ShellEx\\ContextMenuHandlers\\" + F, "", F);
  m.Mark("shortcut");                                                                // 21
  m.Set("HKCR", s + "\\DefaultIcon", "", pp + ",-101", 1, false);                    // 22: the bin is empty
  // The plain classes, newest first: property sheet, file menu, bin menu.
  const std::pair<std::string, std::string> plain[] = {{R, "vantrel Emberbox Properties Pages"},
                                                       {F, "vantrel Emberbox Context Menu for Files"},
                                                       {M, "vantrel Emberbox Context Menu"}};
  for (const auto& [x, description] : plain) {
    m.Set("HKCR", "CLSID\\" + x, "", description);
    m.Set("HKCR", "CLSID\\" + x + "\\InprocServer32", "", server);
    m.Set("HKCR", "CLSID\\" + x + "\\InprocServer32", "ThreadingModel", "Apartment");
  }
}

// Unregistration after a whole registration: what goes, in order; what cannot go stays.
void Unregister(Model& m, bool nt) {
  const std::string lib = "TypeLib\\" + kLibId + "\\1.0";
  for (const char* key : {"\\0\\win64", "\\0", "\\FLAGS", "\\HELPDIR", ""}) m.DeleteKey("HKCR", lib + key);
  m.DeleteKey("HKCR", "TypeLib\\" + kLibId);
  for (const std::string& x : {S, R, F, M}) {
    m.DeleteKey("HKCR", "CLSID\\" + x + "\\InprocServer32");
    m.DeleteKey("HKCR", "CLSID\\" + x);
    if (x != S) continue;
    m.DeleteKey("HKLM", kNamespace + S);
    m.DeleteKey("HKCR", "*\\ShellEx\\ContextMenuHandlers\\" + F);
    m.DeleteKey("HKCR", "Folder\\ShellEx\\ContextMenuHandlers\\" + F);
    for (const std::string& value : {S, M, F, R}) m.DeleteValue("HKLM", nt ? kApprovedNt : kApproved9x, value);
  }
}

using HresultFunction = HRESULT (*)();

// A fresh machine whose user has a Send To folder on drive C:, with the library loaded as a
// registration tool loads it.
class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    emberbox::platform::SetErrorReporter([this](const std::string& caption, const std::string& text) {
      reported_.push_back(caption + ": " + text);
    });
    PrepareMachine();
    CoInitialize(nullptr);
    Load(EMBERBOX_MODULE_PATH);
  }
  void TearDown() override {
    CoFreeUnusedLibraries();
    if (module_) dlclose(module_);
    CoUninitialize();
    emberbox::platform::SetErrorReporter({});
  }

  void PrepareMachine() {
    emberbox::testing::MakeHostFolders(machine_.Host('C', "Users/ada/SendTo"));
    ASSERT_TRUE(emberbox::platform::CreateRegKey(HKEY_CURRENT_USER, emberbox::platform::kShellFoldersKey,
                                                 "SendTo", "C:\\Users\\ada\\SendTo"));
  }

  void Load(const std::string& path) {
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
    register_ = reinterpret_cast<HresultFunction>(dlsym(module_, "DllRegisterServer"));
    unregister_ = reinterpret_cast<HresultFunction>(dlsym(module_, "DllUnregisterServer"));
    can_unload_ = reinterpret_cast<HresultFunction>(dlsym(module_, "DllCanUnloadNow"));
    get_class_object_ = reinterpret_cast<DllGetClassObjectFunction>(dlsym(module_, "DllGetClassObject"));
    ASSERT_TRUE(register_ && unregister_ && can_unload_ && get_class_object_);
    char full[PATH_MAX];
    ASSERT_NE(realpath(path.c_str(), full), nullptr);
    p_ = full;
  }

  std::string Shortcut() { return machine_.Host('C', "Users/ada/SendTo/Emberbox.lnk"); }

  // Nothing was shown to a person: no message box, no form, no error message of the shell.
  void ExpectNothingShown() {
    EXPECT_TRUE(ui_->events().empty()) << ui_->events().front().kind << " " << ui_->events().front().text;
    EXPECT_TRUE(reported_.empty()) << reported_.front();
  }

  emberbox::testing::TempMachine machine_;
  emberbox::testing::ScriptedUi ui_;
  std::vector<std::string> reported_;
  void* module_ = nullptr;
  std::string p_;
  HresultFunction register_ = nullptr, unregister_ = nullptr, can_unload_ = nullptr;
  DllGetClassObjectFunction get_class_object_ = nullptr;
};

TEST_F(RegistrationTest, TheRegistryHoldsTheWholeTableAndRegisteringAgainChangesNothing) {
  // Both integrations are switched on whatever the options say.
  ASSERT_TRUE(emberbox::platform::CreateRegKey(HKEY_CURRENT_USER, "SOFTWARE\\vantrel\\Tunewright\\Emberbox",
                                               "InsertSendTo", std::string(4, '\0'), REG_DWORD));
  const Registry user = Dump({"HKCU"});
  struct stat database_before {};
  ASSERT_EQ(stat((machine_.home() + "/registry.db").c_str(), &database_before), 0);
  ASSERT_EQ(register_(), S_OK);
  Model expected;
  Register(expected, p_, true);
  const Registry first = Dump();
  EXPECT_EQ(first, expected.entries()) << DumpDifference(first, expected.entries());
  EXPECT_EQ(Dump({"HKCU"}), user);  // the options and the Shell Folders are only read
  // Keys opened to everyone are so in the registry; the database file's own permissions stay.
  struct stat database_after {};
  ASSERT_EQ(stat((machine_.home() + "/registry.db").c_str(), &database_after), 0);
  EXPECT_EQ(database_after.st_mode, database_before.st_mode);
  const std::string link = ReadHostFile(Shortcut());

  ASSERT_EQ(register_(), S_OK);
  EXPECT_EQ(Dump(), first);
  EXPECT_EQ(ReadHostFile(Shortcut()), link);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(machine_.Host('C', "Users/ada/SendTo")), {}), 1);
  ExpectNothingShown();
}

TEST_F(RegistrationTest, TheSendToShortcutIsAShellLinkToTheBinsDesktopItem) {
  ASSERT_EQ(register_(), S_OK);
  const emberbox::testing::ShellLinkFile read = emberbox::testing::ReadShellLinkFile(ReadHostFile(Shortcut()));
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.link_clsid, "{00021401-0000-0000-C000-000000000046}");
  using namespace emberbox::testing;
  EXPECT_EQ(read.link_flags, kHasLinkTargetIDList | kHasName | kIsUnicode);  // no path, folder, arguments, icon
  EXPECT_EQ(read.hot_key, 0);
  EXPECT_EQ(read.strings[0], "vantrel Technologies File Emberbox");
  ASSERT_EQ(read.items.size(), 1u);

  // Loaded back, the link's target is the desktop item of the bin.
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                             reinterpret_cast<void**>(&link)),
            S_OK);
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  ASSERT_EQ(file->Load(u"C:\\Users\\ada\\SendTo\\Emberbox.lnk", STGM_READ), S_OK);
  LPITEMIDLIST target = nullptr;
  ASSERT_EQ(link->GetIDList(&target), S_OK);
  const emberbox::platform::DesktopItem item = emberbox::platform::ReadDesktopItem(target);
  EXPECT_EQ(item.kind, 'N');
  EXPECT_EQ(item.value, S);
  EXPECT_EQ(emberbox::platform::DesktopItemName(item), "Emberbox");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(target) + 2, read.items[0].size()), read.items[0]);
  CoTaskMemFree(target);
  file->Release();
  link->Release();
}

// A registry write that fails, at each write in turn: registration ends there with E_FAIL and shows
// nothing; what was written stays, and nothing after it is written (the classes not yet visited are
// untouched). The icon update's own write fails quietly, as all of that update does.
TEST_F(RegistrationTest, ARegistryFailureAtEachWriteEndsTheRegistrationThere) {
  Model whole;
  Register(whole, p_, true);
  ASSERT_GT(whole.writes(), 50);
  for (int n = 1; n <= whole.writes(); ++n) {
    emberbox::testing::TempMachine machine;
    emberbox::testing::MakeHostFolders(machine.Host('C', "SendTo"));
    ASSERT_TRUE(emberbox::platform::CreateRegKey(HKEY_CURRENT_USER, emberbox::platform::kShellFoldersKey, "SendTo",
                                                 "C:\\SendTo\\"));
    Model expected(n);
    Register(expected, p_, true);
    emberbox::platform::SetFaultHook(emberbox::platform::FailNth(emberbox::platform::FaultPoint::kRegistry, n));
    const HRESULT hr = register_();
    emberbox::platform::SetFaultHook({});
    EXPECT_EQ(hr, expected.ended() ? E_FAIL : S_OK) << "write " << n;
    const Registry got = Dump();
    EXPECT_EQ(got, expected.entries()) << "write " << n << ":\n" << DumpDifference(got, expected.entries());
    EXPECT_EQ(emberbox::testing::HostExists(machine.Host('C', "SendTo/Emberbox.lnk")), expected.Reached("shortcut"))
        << "write " << n;
  }
  ExpectNothingShown();
}

TEST_F(RegistrationTest, UnregisteringLeavesOnlyWhatCannotBeDeleted) {
  ASSERT_EQ(register_(), S_OK);
  ASSERT_EQ(unregister_(), S_OK);
  Model expected;
  Register(expected, p_, true);
  Unregister(expected, true);
  const Registry got = Dump();
  EXPECT_EQ(got, expected.entries()) << DumpDifference(got, expected.entries());
  // The folder's class key keeps its subkeys, and its name; it has no server any more.
  EXPECT_EQ(got.count("HKCR\\CLSID\\" + S + "\\DEFAULTICON|EMPTY"), 1u);
  EXPECT_EQ(got.count("HKCR\\CLSID\\" + S + "\\INPROCSERVER32"), 0u);
  EXPECT_EQ(got.count("HKCR\\CLSID\\" + R), 0u);
  EXPECT_FALSE(emberbox::testing::HostExists(Shortcut()));

  // Unregistering what is not registered fails where the desktop entry is missing.
  EXPECT_EQ(unregister_(), E_FAIL);
  EXPECT_EQ(Dump(), got);
  ExpectNothingShown();
}

TEST_F(RegistrationTest, AnUnregistrationThatFailsAtTheDesktopEntryLeavesTheRest) {
  ASSERT_EQ(register_(), S_OK);
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, (kNamespace + S).c_str()), ERROR_SUCCESS);
  EXPECT_EQ(unregister_(), E_FAIL);
  const Registry got = Dump();
  // The type library and the folder's server went first; the switches, the approved values and the
  // other classes were not reached.
  EXPECT_EQ(got.count("HKCR\\TYPELIB\\" + kLibId), 0u);
  EXPECT_EQ(got.count("HKCR\\CLSID\\" + S + "\\INPROCSERVER32"), 0u);
  EXPECT_EQ(got.count("HKLM\\" + Upper(kApprovedNt) + "|" + S), 1u);
  EXPECT_EQ(got.count("HKCR\\*\\SHELLEX\\CONTEXTMENUHANDLERS\\" + F + "|"), 1u);
  EXPECT_EQ(got.count("HKCR\\CLSID\\" + R + "\\INPROCSERVER32|THREADINGMODEL"), 1u);
  EXPECT_TRUE(emberbox::testing::HostExists(Shortcut()));
}

// Every class is created through the registry: CLSID\{X}\InprocServer32 names the library, which COM
// loads and asks for the class's factory. The library stays while an object or a lock lives.
TEST_F(RegistrationTest, EveryRegisteredClassIsCreatedThroughTheRegistry) {
  ASSERT_EQ(register_(), S_OK);
  struct Class {
    std::string id;
    std::vector<IID> interfaces;
  };
  const Class classes[] = {{S, {IID_IPersistFolder, IID_IShellFolder}},
                           {M, {IID_IShellExtInit, IID_IContextMenu}},
                           {F, {IID_IShellExtInit, IID_IContextMenu}},
                           {R, {IID_IShellExtInit, IID_IShellPropSheetExt}}};
  for (const Class& c : classes) {
    const CLSID id = emberbox::platform::GuidFromString(c.id).value();
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK)
        << c.id;
    for (const IID& iid : c.interfaces) {
      IUnknown* asked = nullptr;
      EXPECT_EQ(object->QueryInterface(iid, reinterpret_cast<void**>(&asked)), S_OK) << c.id;
      if (asked) asked->Release();
    }
    EXPECT_EQ(can_unload_(), S_FALSE) << c.id;
    object->Release();
    EXPECT_EQ(can_unload_(), S_OK) << c.id;
  }
  EXPECT_EQ(emberbox::platform::LoadedComServerCount(), 1);  // the library this test loaded, once

  IContextMenu* menu = nullptr;
  ASSERT_EQ(CoCreateInstance(emberbox::platform::GuidFromString(F).value(), nullptr, CLSCTX_INPROC_SERVER,
                             IID_IContextMenu, reinterpret_cast<void**>(&menu)),
            S_OK);
  EXPECT_EQ(menu->InvokeCommand(nullptr), E_INVALIDARG);  // the handler itself, not a bare shape
  menu->Release();

  void* factory = &factory;
  EXPECT_EQ(get_class_object_(GUID{0x1234, 0, 0, {}}, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(factory, nullptr);
  ASSERT_EQ(get_class_object_(emberbox::platform::GuidFromString(S).value(), IID_IClassFactory, &factory), S_OK);
  auto* class_factory = static_cast<IClassFactory*>(factory);
  class_factory->LockServer(TRUE);
  class_factory->Release();
  EXPECT_EQ(can_unload_(), S_FALSE);  // locked
  class_factory->LockServer(FALSE);
  EXPECT_EQ(can_unload_(), S_OK);
}

// A library whose path holds a blank registers that path (its short form is itself), and COM loads it
// from there.
TEST_F(RegistrationTest, ALibraryInAFolderWithABlankIsLoadedFromThere) {
  dlclose(module_);
  module_ = nullptr;
  const std::string copy = machine_.root() + "/Program Files/Emberbox.so";
  std::filesystem::create_directories(machine_.root() + "/Program Files");
  std::filesystem::copy_file(EMBERBOX_MODULE_PATH, copy);
  Load(copy);
  ASSERT_EQ(register_(), S_OK);
  Model expected;
  Register(expected, p_, true);
  EXPECT_EQ(Dump(), expected.entries()) << DumpDifference(Dump(), expected.entries());
  EXPECT_EQ(emberbox::platform::ReadStringValue(HKEY_CLASSES_ROOT, "CLSID\\" + M + "\\InprocServer32"), copy);

  // Unloaded, the library is found again through the registry.
  dlclose(module_);
  module_ = nullptr;
  void* still = dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_EQ(still, nullptr) << "the library did not unload";
  IUnknown* folder = nullptr;
  ASSERT_EQ(CoCreateInstance(emberbox::platform::GuidFromString(S).value(), nullptr, CLSCTX_INPROC_SERVER,
                             IID_IShellFolder, reinterpret_cast<void**>(&folder)),
            S_OK);
  void* loaded = dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(loaded, nullptr);
  if (loaded) dlclose(loaded);
  folder->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(emberbox::platform::LoadedComServerCount(), 0);
}

// On a platform other than NT: no key security, and the approved values under Windows, not WindowsNT.
TEST_F(RegistrationTest, OnAnotherPlatformNoKeyIsOpenedToEveryone) {
  dlclose(module_);
  module_ = nullptr;
  setenv("EMBERBOX_WINDOWS_PLATFORM_ID", "1", 1);
  Load(EMBERBOX_MODULE_PATH);  // the platform is asked once, as the library starts
  unsetenv("EMBERBOX_WINDOWS_PLATFORM_ID");
  ASSERT_EQ(register_(), S_OK);
  Model expected;
  Register(expected, p_, false);
  EXPECT_EQ(Dump(), expected.entries()) << DumpDifference(Dump(), expected.entries());
  ASSERT_EQ(unregister_(), S_OK);
  Unregister(expected, false);
  EXPECT_EQ(Dump(), expected.entries()) << DumpDifference(Dump(), expected.entries());
}

}  // namespace

namespace {

// The desktop's item of the bin: kind 'N' and the class, as the desktop folder makes it.
std::string BinItemBytes() {
  std::string element = "N" + S + std::string(1, '\0');
  const WORD cb = static_cast<WORD>(element.size() + 2);
  return std::string(reinterpret_cast<const char*>(&cb), 2) + element + std::string(2, '\0');
}

std::vector<std::string> MenuTexts(HMENU menu) {
  std::vector<std::string> texts;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[64] = "";
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    texts.push_back(GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR ? "-" : text);
    if (HMENU sub = GetSubMenu(menu, i)) {
      for (const std::string& inner : MenuTexts(sub)) texts.push_back(texts.back() + "/" + inner);
    }
  }
  return texts;
}

}  // namespace

// What the file manager does with the registered library: the menu of a selection, Send To, a drop on
// the bin's icon and the bin icon's menu, each through the registry, dlopen and the COM interfaces.
TEST_F(RegistrationTest, TheShellSendsAndShredsThroughTheRegisteredClasses) {
  using namespace emberbox::platform;
  ASSERT_EQ(register_(), S_OK);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) emberbox::testing::WriteHostFile(machine_.Host('C', name), name);
  std::string error;

  // A drive root alone: the handler fails Initialize and is left out; Send To is the shell's own.
  auto menu = BuildFileContextMenu({"C:\\"}, CMF_NORMAL, &error);
  ASSERT_TRUE(menu) << error;
  EXPECT_EQ(MenuTexts(menu->menu()), (std::vector<std::string>{"Send To", "Send To/Emberbox"}));
  menu = BuildFileContextMenu({"C:\\", "C:\\a.txt"}, CMF_NORMAL, &error);
  ASSERT_TRUE(menu) << error;
  EXPECT_EQ(MenuTexts(menu->menu()), (std::vector<std::string>{"Send to Emberbox", "Send To", "Send To/Emberbox"}));
  ui_->AnswerForm([](emberbox::platform::ui::Form& f) { f["BOK"].Click(); });
  EXPECT_EQ(menu->Invoke(menu->FindCommand("Send to Emberbox")), S_OK);
  EXPECT_FALSE(emberbox::testing::HostExists(machine_.Host('C', "a.txt")));

  // Send To: the link's target is the bin's desktop item, whose drop target sends.
  menu = BuildFileContextMenu({"C:\\b.txt"}, CMF_NORMAL, &error);
  ASSERT_TRUE(menu) << error;
  ui_->AnswerForm([](emberbox::platform::ui::Form& f) { f["BOK"].Click(); });
  EXPECT_EQ(menu->Invoke(menu->FindCommand("Emberbox")), S_OK);
  EXPECT_FALSE(emberbox::testing::HostExists(machine_.Host('C', "b.txt")));
  menu.reset();
  EXPECT_EQ(SendThroughLink("C:\\Users\\ada\\SendTo\\None.lnk", {"C:\\b.txt"}, &error).result, E_FAIL);

  // A drop on the icon with Ctrl held: the move is proposed and the file sent.
  const std::string bin = BinItemBytes();
  const auto* bin_item = reinterpret_cast<LPCITEMIDLIST>(bin.data());
  ui_->AnswerForm([](emberbox::platform::ui::Form& f) { f["BOK"].Click(); });
  const DropOutcome dropped = DropOnDesktopItem(bin_item, {"C:\\c.txt"}, MK_LBUTTON | MK_CONTROL);
  EXPECT_EQ(dropped.result, S_OK);
  EXPECT_EQ(dropped.enter_effect, DROPEFFECT_MOVE);
  EXPECT_FALSE(emberbox::testing::HostExists(machine_.Host('C', "c.txt")));

  // The bin icon's menu offers Emberize all while the bin lists something, and it empties the bin.
  menu = BuildDesktopItemContextMenu(bin_item, CMF_NORMAL, &error);
  ASSERT_TRUE(menu) << error;
  EXPECT_EQ(MenuTexts(menu->menu()), (std::vector<std::string>{"-", "Emberize all"}));
  ui_->Answer(IDYES);
  EXPECT_EQ(menu->Invoke(menu->FindCommand("Emberize all")), S_OK);
  menu = BuildDesktopItemContextMenu(bin_item, CMF_NORMAL, &error);
  ASSERT_TRUE(menu) << error;
  EXPECT_TRUE(MenuTexts(menu->menu()).empty());
  menu.reset();
  EXPECT_EQ(emberbox::testing::ReadHostFile(machine_.Host('C', "EMBERIZE/info.shr")), "");
  EXPECT_EQ(can_unload_(), S_OK);  // every object of the library is released
}
