/*
 * Tests the COM runtime in three layers: the object and factory bases used directly in this
 * program, the task allocator and per-thread initialisation counts, and CoCreateInstance loading
 * the test server built beside this test. The in-program tests make a TComObjectFactory on the
 * stack under a class id of their own, so the module counts that ComServerCanUnloadNow reads must
 * start and end at S_OK. The CoCreateInstance fixture initialises COM in SetUp and writes the
 * InprocServer32 keys itself. It then checks, with dlopen and RTLD_NOLOAD, whether the server
 * library is still mapped after CoFreeUnusedLibraries.
 */
#include "platform/com/com.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <thread>

#include "platform/com/com_object.h"
#include "platform/com/com_test_server.h"
#include "platform/registry/registry.h"
#include "platform/com/task_allocator.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::TempMachine;

// The test server, built beside this test.
const char* ServerPath() { return EMBERBOX_COM_TEST_SERVER; }

// RTLD_NOLOAD only finds a library that is already loaded and loads nothing. The handle it returns
// still holds a reference, so it is closed at once to leave the load count as it was.
bool ServerLoaded() {
  void* handle = dlopen(ServerPath(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// A class of this program's own, on the runtime's bases.
class TCalculator : public Implements<TComObject, ITestCalculator> {
 public:
  HRESULT Add(LONG a, LONG b, LONG* sum) override {
    *sum = a + b;
    return S_OK;
  }
  HRESULT Throw() override { return E_NOTIMPL; }
};

// An object on the other base; it exists only to show that TInterfacedObject objects are counted
// by the module too, and its methods are not called here.
class TEnumerator : public Implements<TInterfacedObject, ITestCalculator> {
 public:
  HRESULT Add(LONG, LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT Throw() override { return E_NOTIMPL; }
};

// A class id of this program only, so ComServerGetClassObject finds the stack factory and not one
// of the test server's, which live in that module's own runtime.
constexpr CLSID kLocalClass{0x2E0F4D11, 0x0C5A, 0x4B7E, {0x9A, 0x31, 0x44, 0x10, 0x7B, 0x02, 0x6E, 0xC3}};

TEST(ComObjectTest, ReferencesAndModuleCountsReturnToZero) {
  TComObjectFactory factory(kLocalClass, "Calculator", "A calculator", ThreadingModel::kApartment,
                            CreateObject<TCalculator>);
  // Nothing from an earlier test may still be counted, or the S_FALSE checks below would prove
  // nothing.
  ASSERT_EQ(ComServerCanUnloadNow(), S_OK);

  IClassFactory* class_factory = nullptr;
  ASSERT_EQ(ComServerGetClassObject(kLocalClass, IID_IClassFactory, reinterpret_cast<void**>(&class_factory)), S_OK);
  EXPECT_EQ(ComServerCanUnloadNow(), S_FALSE);  // a caller holds the factory

  ITestCalculator* calculator = nullptr;
  ASSERT_EQ(class_factory->CreateInstance(nullptr, IID_ITestCalculator, reinterpret_cast<void**>(&calculator)), S_OK);
  // The caller's factory reference is dropped here; from now on only the live object keeps the
  // module counted.
  class_factory->Release();
  EXPECT_EQ(ComModuleObjectCount(), 1);
  EXPECT_EQ(ComServerCanUnloadNow(), S_FALSE);  // an object lives

  // One identity whichever interface is asked; every answer holds a reference.
  IUnknown* unknown1 = nullptr;
  IUnknown* unknown2 = nullptr;
  ISupportErrorInfo* info = nullptr;
  ASSERT_EQ(calculator->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown1)), S_OK);
  ASSERT_EQ(calculator->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
  ASSERT_EQ(info->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown2)), S_OK);
  EXPECT_EQ(unknown1, unknown2);
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_ITestCalculator), S_OK);
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IClassFactory), S_FALSE);
  // none starts non-null so that the check below proves a refused QueryInterface clears *object
  // rather than leaving it as it was.
  void* none = &info;
  EXPECT_EQ(calculator->QueryInterface(IID_IMalloc, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  // A null out pointer is refused before any reference is taken, which the count of 5 below
  // depends on.
  EXPECT_EQ(calculator->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

  // References so far: 1 from CreateInstance, then one each for unknown1, info and unknown2,
  // making 4; AddRef answers 5 and Release 4. The three releases that follow bring it to 1, and
  // the last Release destroys the object.
  EXPECT_EQ(calculator->AddRef(), 5u);
  EXPECT_EQ(calculator->Release(), 4u);
  unknown1->Release();
  unknown2->Release();
  info->Release();
  EXPECT_EQ(calculator->Release(), 0u);
  EXPECT_EQ(ComModuleObjectCount(), 0);

  // An interface the class lacks: the new object is destroyed again.
  IMalloc* wrong = nullptr;
  // The object made for this call is destroyed again, so the module count stays 0.
  EXPECT_EQ(factory.CreateInstance(nullptr, IID_IMalloc, reinterpret_cast<void**>(&wrong)), E_NOINTERFACE);
  EXPECT_EQ(ComModuleObjectCount(), 0);
  // Any non-null outer is refused with CLASS_E_NOAGGREGATION; unknown1 is passed here only for
  // being non-null.
  EXPECT_EQ(factory.CreateInstance(unknown1, IID_IUnknown, reinterpret_cast<void**>(&wrong)), CLASS_E_NOAGGREGATION);

  // Locks keep the module too; objects of the other base count as well.
  EXPECT_EQ(factory.LockServer(TRUE), S_OK);
  EXPECT_EQ(ComServerCanUnloadNow(), S_FALSE);
  EXPECT_EQ(factory.LockServer(FALSE), S_OK);
  IUnknown* enumerator = nullptr;
  // The fresh object has no reference, so this first QueryInterface gives it its only one, and the
  // single Release below destroys it.
  ASSERT_EQ((new TEnumerator)->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&enumerator)), S_OK);
  EXPECT_EQ(ComServerCanUnloadNow(), S_FALSE);
  EXPECT_EQ(enumerator->Release(), 0u);
  EXPECT_EQ(ComServerCanUnloadNow(), S_OK);

  void* missing = &info;
  // An interface id used as a class id: no factory has it, so the class is unavailable and *object
  // is cleared.
  EXPECT_EQ(ComServerGetClassObject(IID_IMalloc, IID_IClassFactory, &missing), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(missing, nullptr);
}

// These calls only work if each interface pointer's table holds IUnknown's three methods in slots
// 0 to 2 and the interface's own methods after them, in declaration order. So CreateInstance is
// slot 3 of IClassFactory, Add is slot 3 of ITestCalculator and Release is slot 2.
TEST(ComObjectTest, MethodsSitInTheirSlots) {
  // A caller in another module knows only the slot numbers; call through them.
  TComObjectFactory factory(kLocalClass, "Calculator", "", ThreadingModel::kApartment, CreateObject<TCalculator>);
  IClassFactory* class_factory = &factory;
  // The first word of an interface pointer is its table of function pointers.
  void** slots = *reinterpret_cast<void***>(class_factory);
  using CreateInstanceSlot = HRESULT (*)(IClassFactory*, IUnknown*, REFIID, void**);
  ITestCalculator* calculator = nullptr;
  // The object pointer is passed explicitly as the first argument, as a caller outside C++ would
  // pass it.
  ASSERT_EQ(reinterpret_cast<CreateInstanceSlot>(slots[3])(class_factory, nullptr, IID_ITestCalculator,
                                                           reinterpret_cast<void**>(&calculator)),
            S_OK);
  void** calculator_slots = *reinterpret_cast<void***>(calculator);
  using AddSlot = HRESULT (*)(ITestCalculator*, LONG, LONG, LONG*);
  using ReleaseSlot = ULONG (*)(IUnknown*);
  LONG sum = 0;
  EXPECT_EQ(reinterpret_cast<AddSlot>(calculator_slots[3])(calculator, 2, 3, &sum), S_OK);
  EXPECT_EQ(sum, 5);
  // Release answers 0 because the only reference was the one CreateInstance gave.
  EXPECT_EQ(reinterpret_cast<ReleaseSlot>(calculator_slots[2])(calculator), 0u);
  EXPECT_EQ(ComModuleObjectCount(), 0);
}

// CoGetMalloc with context 1 and SHGetMalloc hand out the same allocator, and any other context is
// refused with the out pointer cleared. Counts are checked as differences from the values read
// first, so blocks allocated elsewhere do not matter.
TEST(TaskAllocatorTest, CountsBlocksUntilTheyAreFreed) {
  IMalloc* malloc = nullptr;
  IMalloc* shell = nullptr;
  ASSERT_EQ(CoGetMalloc(1, &malloc), S_OK);
  ASSERT_EQ(SHGetMalloc(&shell), S_OK);
  EXPECT_EQ(malloc, shell);
  IMalloc* refused = malloc;
  EXPECT_EQ(CoGetMalloc(0, &refused), E_INVALIDARG);
  EXPECT_EQ(refused, nullptr);

  SIZE_T blocks = TaskAllocatorBlocks(), bytes = TaskAllocatorBytes();
  void* a = malloc->Alloc(1052);
  void* b = CoTaskMemAlloc(10);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(TaskAllocatorBlocks(), blocks + 2);
  // 1052 + 10 = 1062 bytes in two blocks.
  EXPECT_EQ(TaskAllocatorBytes(), bytes + 1062);
  EXPECT_EQ(malloc->GetSize(a), 1052u);
  EXPECT_EQ(malloc->DidAlloc(a), 1);

  b = malloc->Realloc(b, 4000);
  ASSERT_TRUE(b);
  // Realloc replaces b's 10 bytes with 4000, giving 1052 + 4000 = 5052 bytes and still two blocks.
  EXPECT_EQ(TaskAllocatorBytes(), bytes + 5052);
  int on_the_stack = 0;
  EXPECT_EQ(malloc->DidAlloc(&on_the_stack), 0);
  malloc->Free(&on_the_stack);  // not ours: ignored
  EXPECT_EQ(TaskAllocatorBlocks(), blocks + 2);

  malloc->Free(a);
  CoTaskMemFree(b);
  // CoTaskMemFree of null changes no count; both counts return exactly to their starting values.
  CoTaskMemFree(nullptr);
  EXPECT_EQ(TaskAllocatorBlocks(), blocks);
  EXPECT_EQ(TaskAllocatorBytes(), bytes);
  // Each of the two calls gave a reference, so each pointer is released once.
  shell->Release();
  malloc->Release();
}

TEST(ComInitializeTest, CountsPerThread) {
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // A repeated CoInitialize answers S_FALSE but still counts. The mode change is refused and not
  // counted, which leaves the count at 2.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  EXPECT_EQ(ComInitializeCount(), 2);
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  EXPECT_EQ(OleInitializeCount(), 2);
  // Each OleInitialize also counts as a COM initialisation: 2 CoInitialize calls plus 2
  // OleInitialize calls make 4.
  EXPECT_EQ(ComInitializeCount(), 4);

  // A new thread starts at zero, so it may choose the multithreaded mode that this thread refused.
  std::thread([] {
    EXPECT_EQ(ComInitializeCount(), 0);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
  }).join();

  OleUninitialize();
  OleUninitialize();
  OleUninitialize();  // one too many: nothing happens
  EXPECT_EQ(OleInitializeCount(), 0);
  // The two balanced OleUninitialize calls each take one off the COM count too, so 4 becomes 2.
  EXPECT_EQ(ComInitializeCount(), 2);
  CoUninitialize();
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(ComInitializeCount(), 0);
}

class CoCreateInstanceTest : public ::testing::Test {
 protected:
  // The thread must start uninitialised, since anything other than S_OK stops the test.
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  void TearDown() override { CoUninitialize(); }

  // Writes only CLSID\{X}\InprocServer32 with the server path as its REG_SZ default value, counted
  // with its terminating zero (size() + 1), and no ThreadingModel value.
  static void RegisterServer(const CLSID& clsid, const std::string& server) {
    std::string path = "CLSID\\" + GuidToString(clsid) + "\\InprocServer32";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                             static_cast<DWORD>(server.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  TempMachine machine_;
};

TEST_F(CoCreateInstanceTest, LoadsTheRegisteredServerAndUnloadsItWhenUnused) {
  RegisterServer(CLSID_TestCalculator, ServerPath());
  ITestCalculator* calculator = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestCalculator, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCalculator,
                             reinterpret_cast<void**>(&calculator)),
            S_OK);
  LONG sum = 0;
  EXPECT_EQ(calculator->Add(40, 2, &sum), S_OK);
  EXPECT_EQ(sum, 42);
  EXPECT_EQ(calculator->Throw(), E_UNEXPECTED);  // the exception stayed inside
  // The server was loaded once, for this one class object and instance.
  EXPECT_EQ(LoadedComServerCount(), 1);

  CoFreeUnusedLibraries();  // an object lives: the server stays
  EXPECT_TRUE(ServerLoaded());
  EXPECT_EQ(calculator->Release(), 0u);
  // After the last Release the server's DllCanUnloadNow has nothing to keep it, so
  // CoFreeUnusedLibraries is expected to unload it.
  CoFreeUnusedLibraries();
  EXPECT_EQ(LoadedComServerCount(), 0);
  EXPECT_FALSE(ServerLoaded());
}

TEST_F(CoCreateInstanceTest, FailuresBecomeTheirHresults) {
  IUnknown* object = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalculator, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);

  RegisterServer(CLSID_TestCalculator, ServerPath());
  // Only an InprocServer32 key exists, so a local-server request finds the class unregistered.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalculator, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalculator, nullptr, CLSCTX_INPROC_SERVER, IID_IMalloc,
                             reinterpret_cast<void**>(&object)),
            E_NOINTERFACE);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalculator, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);

  RegisterServer(CLSID_TestBroken, ServerPath());  // its constructor throws
  EXPECT_EQ(CoCreateInstance(CLSID_TestBroken, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            E_UNEXPECTED);

  // Re-registering overwrites the default value, now naming a file that does not exist.
  RegisterServer(CLSID_TestBroken, machine_.root() + "/missing.so");
  EXPECT_EQ(CoCreateInstance(CLSID_TestBroken, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));

  Dl_info info{};  // a real library that is no COM server
  // dladdr on a sqlite function yields the path of the sqlite library that is already loaded.
  ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&sqlite3_libversion), &info));
  RegisterServer(CLSID_TestBroken, info.dli_fname);
  EXPECT_EQ(CoCreateInstance(CLSID_TestBroken, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            CO_E_ERRORINDLL);
  // Every failure above left the out pointer null.
  EXPECT_EQ(object, nullptr);

  CoFreeUnusedLibraries();
  EXPECT_EQ(LoadedComServerCount(), 0);
  // Without an initialisation CoCreateInstance refuses at once. The CoInitialize after it restores
  // the count that TearDown's CoUninitialize undoes.
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalculator, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            CO_E_NOTINITIALIZED);
  CoInitialize(nullptr);
}

TEST_F(CoCreateInstanceTest, ServerNamedByAWindowsPath) {
  std::filesystem::copy_file(ServerPath(), machine_.Host('C', "Server.so"));
  // The registered name differs in case from the copied "Server.so", so the test expects the
  // Windows path to be resolved to the host file without regard to case.
  RegisterServer(CLSID_TestCalculator, "C:\\SERVER.SO");
  IUnknown* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestCalculator, nullptr, CLSCTX_ALL, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            S_OK);
  object->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(LoadedComServerCount(), 0);
}

}  // namespace
}  // namespace emberbox::platform
