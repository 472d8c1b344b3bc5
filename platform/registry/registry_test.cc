/*
 * Tests the Win32-style registry calls end to end, each RegistryTest on the machine of its own
 * TempMachine member. They cover stored types and bytes, Win32 size and buffer rules, enumeration
 * order, deletion, argument and rights checks, injected fault rules and the fault hook, null
 * DACLs, and writes from child processes. Helpers wrap the A calls so each test reads as a
 * sequence of results. TearDown clears the rules because they live in the environment and would
 * otherwise reach later tests.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/fault_injection.h"
#include "platform/files/paths.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::ChildProcess;
using testing::TempMachine;

class RegistryTest : public ::testing::Test {
 protected:
  void TearDown() override { SetRegistryFaults(""); }

  // Opens (creating) `path` under `hive` with `access`; fails the test when it cannot.
  static HKEY Create(HKEY hive, const char* path, REGSAM access = KEY_ALL_ACCESS) {
    // A failure here is an EXPECT, not an ASSERT, so the test goes on and the failure message
    // names the path.
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(hive, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr),
              ERROR_SUCCESS)
        << path;
    return key;
  }

  static LONG Open(HKEY hive, const char* path, REGSAM access, HKEY* key) {
    return RegOpenKeyExA(hive, path, 0, access, key);
  }

  // The size counts the terminating NUL, as REG_SZ data does, so "abcdef" is stored as 7 bytes.
  static LONG SetString(HKEY key, const char* name, const std::string& text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
  }

  static LONG SetDword(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }

  // The value's type and bytes, read through a fresh handle of its own.
  static LONG Read(HKEY hive, const char* path, const char* name, DWORD* type, std::string* data) {
    HKEY key = nullptr;
    if (LONG error = Open(hive, path, KEY_READ, &key); error != ERROR_SUCCESS) return error;
    DWORD size = 0;
    // The first call asks only for the size; the second reads exactly that many bytes, so data
    // ends up with the stored bytes, terminator included.
    LONG error = RegQueryValueExA(key, name, nullptr, type, nullptr, &size);
    if (error == ERROR_SUCCESS) {
      data->assign(size, '\0');
      error = RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<LPBYTE>(data->data()), &size);
    }
    RegCloseKey(key);
    return error;
  }

  static std::vector<std::string> ValueNames(HKEY key) {
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0;; ++i) {
      // size is reset each round because each call writes the name's length into it; any error,
      // not only ERROR_NO_MORE_ITEMS, ends the list.
      DWORD size = sizeof name;
      if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(name, size);
    }
    return names;
  }

  static std::vector<std::string> SubkeyNames(HKEY key) {
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0;; ++i) {
      // Same loop as ValueNames, over subkeys.
      DWORD size = sizeof name;
      if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(name, size);
    }
    return names;
  }

  TempMachine machine_;
};

// Each case is written through one handle, then read back through a fresh one. The value name is
// uppercased and the path is in other case without the trailing backslash, so the lookup must
// ignore case and return the bytes, embedded NULs and all, unchanged. The empty REG_BINARY case
// shows that zero bytes still make a value; "" is the default value.
TEST_F(RegistryTest, ValuesKeepTypeAndBytesAndAreFoundIgnoringCase) {
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {"Text", REG_SZ, std::string("hello", 6)},
      {"Expand", REG_EXPAND_SZ, std::string("%HOME%\\x", 9)},
      {"Number", REG_DWORD, std::string("\x19\x00\x00\x00", 4)},
      {"Attributes", REG_BINARY, std::string("\x40\x01\x00\x20", 4)},
      {"List", REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
      {"Empty", REG_BINARY, std::string()},
      {"", REG_SZ, std::string("default", 8)},
  };
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Emberbox\\Values\\");
  for (const Case& c : cases) {
    ASSERT_EQ(RegSetValueExA(key, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.bytes.data()),
                             static_cast<DWORD>(c.bytes.size())),
              ERROR_SUCCESS)
        << c.name;
  }
  RegCloseKey(key);
  for (const Case& c : cases) {
    const std::string upper = UpperCase(c.name);
    DWORD type = 0;
    std::string data;
    ASSERT_EQ(Read(HKEY_LOCAL_MACHINE, "SOFTWARE\\EMBERBOX\\values", upper.c_str(), &type, &data), ERROR_SUCCESS)
        << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(data, c.bytes) << c.name;
  }
  // A null name is the default value too.
  DWORD type = 0;
  std::string data;
  ASSERT_EQ(Read(HKEY_LOCAL_MACHINE, "Software\\Emberbox\\Values", nullptr, &type, &data), ERROR_SUCCESS);
  EXPECT_EQ(data, std::string("default", 8));
  // The hives are separate.
  HKEY other = nullptr;
  EXPECT_EQ(Open(HKEY_CURRENT_USER, "Software\\Emberbox\\Values", KEY_READ, &other), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, QueryReportsSizesAsWin32Does) {
  HKEY key = Create(HKEY_CURRENT_USER, "Sizes");
  ASSERT_EQ(SetString(key, "Name", "abcdef"), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 7u);

  // A 4-byte buffer is short of the 7 bytes "abcdef" needs with its NUL. The call fails with
  // ERROR_MORE_DATA, sets size to 7, and leaves the buffer alone.
  char small[4] = {'x', 'x', 'x', 'x'};
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<LPBYTE>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(small[0], 'x');  // nothing copied

  // A data buffer without a size pointer is refused outright.
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<LPBYTE>(small), nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(RegistryTest, EnumeratesSubkeysByNameAndValuesByCreation) {
  HKEY key = Create(HKEY_CLASSES_ROOT, "CLSID\\{X}");
  for (const char* sub : {"ShellFolder", "DefaultIcon", "InprocServer32", "shellex"}) RegCloseKey(Create(key, sub));
  ASSERT_EQ(SetString(key, "Zeta", "1"), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "Alpha", "2"), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "ALPHA", "3"), ERROR_SUCCESS);  // replaces Alpha, keeps its place and case
  RegCloseKey(key);

  HKEY reader = nullptr;
  ASSERT_EQ(Open(HKEY_CLASSES_ROOT, "clsid\\{x}\\", KEY_READ, &reader), ERROR_SUCCESS);
  // Subkeys come sorted by name ignoring case, so shellex precedes ShellFolder because e sorts
  // before f. Values keep creation order: Alpha stays second, in its first spelling, although
  // ALPHA overwrote it.
  EXPECT_EQ(SubkeyNames(reader), (std::vector<std::string>{"DefaultIcon", "InprocServer32", "shellex", "ShellFolder"}));
  EXPECT_EQ(ValueNames(reader), (std::vector<std::string>{"Zeta", "Alpha"}));

  char name[4];
  DWORD size = sizeof name;
  // Index 0 is DefaultIcon, which a 4-byte buffer cannot hold; index 4 is one past the four
  // subkeys.
  EXPECT_EQ(RegEnumKeyExA(reader, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  size = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(reader, 4, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  char value_name[16];
  DWORD name_size = sizeof value_name, type = 0, data_size = 1;
  BYTE data[1];
  // Value 1 is Alpha, whose data "3" plus its NUL is 2 bytes against a 1-byte buffer, so
  // ERROR_MORE_DATA reports 2.
  EXPECT_EQ(RegEnumValueA(reader, 1, value_name, &name_size, nullptr, &type, data, &data_size), ERROR_MORE_DATA);
  EXPECT_EQ(data_size, 2u);
  RegCloseKey(reader);
}

TEST_F(RegistryTest, DeletesOneKeyAtATime) {
  RegCloseKey(Create(HKEY_CLASSES_ROOT, "CLSID\\{S}\\InprocServer32"));
  HKEY icon = Create(HKEY_CLASSES_ROOT, "CLSID\\{S}\\DefaultIcon");
  ASSERT_EQ(SetString(icon, "", "icon"), ERROR_SUCCESS);

  // A key with subkeys stays, as on Windows NT.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{S}"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{S}\\InprocServer32"), ERROR_SUCCESS);
  // Deleting again finds nothing. The next delete uses other case and a trailing backslash.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{S}\\InprocServer32"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "clsid\\{s}\\defaulticon\\"), ERROR_SUCCESS);

  // The open handle now names a deleted key; a key made again under the same name is a new key.
  EXPECT_EQ(SetString(icon, "", "again"), ERROR_KEY_DELETED);
  // icon still holds the deleted key's id, which the key made here does not get back. The missing
  // default value below shows that the refused write reached neither key.
  RegCloseKey(Create(HKEY_CLASSES_ROOT, "CLSID\\{S}\\DefaultIcon"));
  DWORD type = 0;
  std::string data;
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "CLSID\\{S}\\DefaultIcon", "", &type, &data), ERROR_FILE_NOT_FOUND);
  RegCloseKey(icon);

  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{S}\\DefaultIcon"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{S}"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, ""), ERROR_ACCESS_DENIED);  // a hive is never deleted

  HKEY key = Create(HKEY_CURRENT_USER, "Values");
  ASSERT_EQ(SetString(key, "One", "1"), ERROR_SUCCESS);
  // Deleting a value ignores case too.
  EXPECT_EQ(RegDeleteValueA(key, "ONE"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "One"), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(ValueNames(key).empty());
  RegCloseKey(key);
}

TEST_F(RegistryTest, BadArgumentsAndRightsAreRefused) {
  HKEY key = nullptr;
  // A leading backslash and an empty name in the middle are both refused.
  EXPECT_EQ(Open(HKEY_CURRENT_USER, "\\Leading", KEY_READ, &key), ERROR_BAD_PATHNAME);
  EXPECT_EQ(Open(HKEY_CURRENT_USER, "Double\\\\Slash", KEY_READ, &key), ERROR_BAD_PATHNAME);
  // Volatile keys are refused. The open that follows shows nothing was created and key stayed
  // null.
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Volatile", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Open(HKEY_CURRENT_USER, "Volatile", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  // The address of a local is not a handle, and the handle checks reject it. Closing a hive handle
  // still succeeds.
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(&key)), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetDword(reinterpret_cast<HKEY>(&key), "x", 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);

  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "A\\B", 0, nullptr, 0, KEY_READ, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_EQ(SetDword(key, "x", 1), ERROR_ACCESS_DENIED);  // opened for reading only
  HKEY sub = nullptr;
  // Creating a subkey through a KEY_READ handle is refused.
  EXPECT_EQ(RegCreateKeyExA(key, "C", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
  RegCloseKey(key);

  // The same key in other case with a trailing backslash is opened, not created. KEY_SET_VALUE
  // alone allows setting a value but not querying one.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "a\\b\\", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(SetDword(key, "x", 1), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

TEST_F(RegistryTest, InjectedFaultsRefuseOpensAndWrites) {
  RegCloseKey(Create(HKEY_CURRENT_USER, "SOFTWARE\\vantrel\\Tunewright\\Emberbox"));
  HKEY classes = Create(HKEY_CLASSES_ROOT, "Folder\\ShellEx");
  ASSERT_EQ(SetString(classes, "Kept", "1"), ERROR_SUCCESS);
  RegCloseKey(classes);
  // Three rules: deny-open on a HKCU subtree, deny-write on all of HKCR, and fail-set on one value
  // of HKLM\Config. The rule paths differ in case from the keys made above, so the cases below
  // also check that rules match ignoring case.
  ASSERT_TRUE(SetRegistryFaults(
      "deny-open HKCU\\Software\\Vantrel; deny-write HKEY_CLASSES_ROOT; fail-set HKLM\\Config|Broken"));

  // deny-open refuses opens and creates at and below its key, while a key elsewhere under Software
  // is untouched. Under deny-write, reading HKCR works but KEY_ALL_ACCESS is refused, and so is
  // creating a key even with only KEY_READ.
  struct Case {
    HKEY hive;
    const char* path;
    REGSAM access;
    bool create;
    LONG expected;
  } cases[] = {
      {HKEY_CURRENT_USER, "SOFTWARE\\vantrel\\Tunewright\\Emberbox\\", KEY_READ, false, ERROR_ACCESS_DENIED},
      {HKEY_CURRENT_USER, "SOFTWARE\\vantrel\\Other", KEY_ALL_ACCESS, true, ERROR_ACCESS_DENIED},
      {HKEY_CURRENT_USER, "SOFTWARE\\Elsewhere", KEY_ALL_ACCESS, true, ERROR_SUCCESS},
      {HKEY_CLASSES_ROOT, "Folder\\ShellEx", KEY_READ, false, ERROR_SUCCESS},
      {HKEY_CLASSES_ROOT, "Folder\\ShellEx", KEY_ALL_ACCESS, false, ERROR_ACCESS_DENIED},
      {HKEY_CLASSES_ROOT, "Folder\\ShellEx\\New", KEY_READ, true, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    HKEY key = nullptr;
    LONG result = c.create ? RegCreateKeyExA(c.hive, c.path, 0, nullptr, 0, c.access, nullptr, &key, nullptr)
                           : Open(c.hive, c.path, c.access, &key);
    EXPECT_EQ(result, c.expected) << c.path;
    if (key) RegCloseKey(key);
  }
  // The rule on HKCR has no path, so it covers the hive handle itself: setting a value on it and
  // deleting a key under it are both refused.
  EXPECT_EQ(SetString(HKEY_CLASSES_ROOT, "AtTheRoot", "x"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Folder\\ShellEx"), ERROR_ACCESS_DENIED);

  // RegOpenKeyA takes what it may: reading, not writing.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "Folder\\ShellEx", &key), ERROR_SUCCESS);
  EXPECT_TRUE(ValueNames(key) == std::vector<std::string>{"Kept"});
  EXPECT_EQ(SetString(key, "New", "x"), ERROR_ACCESS_DENIED);
  RegCloseKey(key);

  // One value of a key fails to be set; its neighbours do not.
  key = Create(HKEY_LOCAL_MACHINE, "Config");
  // The rule names Broken and matches ignoring case; the refused value leaves no trace in the
  // list.
  EXPECT_EQ(SetDword(key, "broken", 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetDword(key, "Fine", 1), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(key), std::vector<std::string>{"Fine"});
  RegCloseKey(key);

  // The rules reach child processes.
  ChildProcess child([](ChildProcess&) {
    HKEY denied = nullptr;
    return Open(HKEY_CURRENT_USER, "Software\\vantrel", KEY_READ, &denied) == ERROR_ACCESS_DENIED ? 0 : 1;
  });
  // Exit code 0 means the child, which has only its inherited environment to go by, was refused.
  EXPECT_EQ(child.Wait(), 0);

  std::string error;
  // Refused rule strings: an unknown action, a hive other than HKCR, HKCU or HKLM, and a path with
  // an empty name. Each is parsed before the environment is touched, so the earlier rules stay in
  // force.
  EXPECT_FALSE(SetRegistryFaults("deny-all HKCU", &error));
  EXPECT_NE(error.find("unknown action"), std::string::npos) << error;
  EXPECT_FALSE(SetRegistryFaults("deny-open HKEY_USERS\\x", &error));
  EXPECT_FALSE(SetRegistryFaults("deny-open HKCU\\a\\\\b", &error));
}

TEST_F(RegistryTest, FaultHookFailsWritesWithoutAChange) {
  HKEY key = Create(HKEY_CURRENT_USER, "Hooked");
  // The test expects the hook to fail the first registry write with ERROR_REGISTRY_IO_FAILED and
  // to let the next one succeed. The old hook is put back before listing, and only Second appears,
  // so the failed write stored nothing.
  FaultHook previous = SetFaultHook(FailNth(FaultPoint::kRegistry, 1));
  EXPECT_EQ(SetDword(key, "First", 1), ERROR_REGISTRY_IO_FAILED);
  EXPECT_EQ(SetDword(key, "Second", 2), ERROR_SUCCESS);
  SetFaultHook(previous);
  EXPECT_EQ(ValueNames(key), std::vector<std::string>{"Second"});
  RegCloseKey(key);
}

TEST_F(RegistryTest, NullDaclIsRecordedAndOpensTheKeyToEveryone) {
  HKEY key = Create(HKEY_CLASSES_ROOT, "CLSID\\{S}\\DefaultIcon");
  SECURITY_DESCRIPTOR descriptor;
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  // Present but with no ACL: the null DACL.
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
  ASSERT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor), ERROR_SUCCESS);
  RegCloseKey(key);

  ASSERT_TRUE(SetRegistryFaults("deny-write HKCR"));
  // The key itself is open to everyone; its neighbours are not.
  ASSERT_EQ(Open(HKEY_CLASSES_ROOT, "CLSID\\{S}\\DefaultIcon\\", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  EXPECT_EQ(SetString(key, "", "icon,-102"), ERROR_SUCCESS);
  HKEY parent = nullptr;
  EXPECT_EQ(Open(HKEY_CLASSES_ROOT, "CLSID\\{S}", KEY_ALL_ACCESS, &parent), ERROR_ACCESS_DENIED);

  DWORD size = 0;
  // A size query first: a null buffer gives ERROR_INSUFFICIENT_BUFFER and the size needed.
  EXPECT_EQ(RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> block(size);
  ASSERT_EQ(RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, block.data(), &size), ERROR_SUCCESS);
  BOOL present = FALSE, defaulted = TRUE;
  // dacl starts non-null, present FALSE and defaulted TRUE, so each expectation below sees a value
  // the call wrote.
  PACL dacl = reinterpret_cast<PACL>(&size);
  ASSERT_TRUE(GetSecurityDescriptorDacl(block.data(), &present, &dacl, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_EQ(dacl, nullptr);
  EXPECT_FALSE(defaulted);
  RegCloseKey(key);

  // Without the right to change it, the security stays as it is.
  ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "CLSID\\{S}", &parent), ERROR_SUCCESS);
  EXPECT_EQ(RegSetKeySecurity(parent, DACL_SECURITY_INFORMATION, &descriptor), ERROR_ACCESS_DENIED);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, ValuesSurviveTheProcessThatWroteThem) {
  ChildProcess writer([](ChildProcess&) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Survivor");
    LONG result = SetDword(key, "Written", 42);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? 0 : 1;
  });
  // The child has exited by now, so the parent's read must find the value in the database file
  // itself.
  ASSERT_EQ(writer.Wait(), 0);
  DWORD type = 0;
  std::string data;
  ASSERT_EQ(Read(HKEY_CURRENT_USER, "Software\\Survivor", "Written", &type, &data), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(data, std::string("\x2A\0\0\0", 4));
}

TEST_F(RegistryTest, TwoProcessesWritingOneKeyKeepEveryWrite) {
  constexpr int kWrites = 60;
  auto writer = [](char tag) {
    return [tag](ChildProcess& self) {
      // Both children block until the parent's byte arrives, so their writes overlap.
      self.Receive();  // start together
      for (int i = 0; i < kWrites; ++i) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Shared\\Key", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
          return 1;
        }
        std::string name = std::string(1, tag) + std::to_string(i);
        bool ok = SetDword(key, name.c_str(), static_cast<DWORD>(i)) == ERROR_SUCCESS &&
                  SetString(key, "Last", name) == ERROR_SUCCESS;
        RegCloseKey(key);
        if (!ok) return 2;
      }
      return 0;
    };
  };
  ChildProcess a(writer('a'));
  ChildProcess b(writer('b'));
  a.Send('g');
  b.Send('g');
  ASSERT_EQ(a.Wait(), 0);
  ASSERT_EQ(b.Wait(), 0);

  HKEY key = nullptr;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "Software\\Shared\\Key", KEY_READ, &key), ERROR_SUCCESS);
  std::vector<std::string> names = ValueNames(key);
  // 60 values from each child plus Last makes 121 names, so no write was lost to the other
  // process.
  EXPECT_EQ(names.size(), 2u * kWrites + 1);
  for (char tag : {'a', 'b'}) {
    for (int i = 0; i < kWrites; ++i) {
      std::string name = std::string(1, tag) + std::to_string(i);
      DWORD value = 0, size = sizeof value;
      ASSERT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size),
                ERROR_SUCCESS)
          << name;
      EXPECT_EQ(value, static_cast<DWORD>(i));
    }
  }
  RegCloseKey(key);
  DWORD type = 0;
  std::string last;
  ASSERT_EQ(Read(HKEY_CURRENT_USER, "Software\\Shared\\Key", "Last", &type, &last), ERROR_SUCCESS);
  // Last holds one child's final name with the NUL that SetString stores, hence the length 4.
  EXPECT_TRUE(last == std::string("a59", 4) || last == std::string("b59", 4)) << last;
}

TEST_F(RegistryTest, DamagedDatabaseIsReportedNotReplaced) {
  // 4096 bytes of 'x' lack SQLite's header. Opening must report ERROR_BADDB, and the file must
  // still hold exactly those bytes afterwards.
  testing::WriteHostFile(machine_.home() + "/registry.db", std::string(4096, 'x'));
  HKEY key = nullptr;
  EXPECT_EQ(Open(HKEY_CURRENT_USER, "Software", KEY_READ, &key), ERROR_BADDB);
  EXPECT_EQ(testing::ReadHostFile(machine_.home() + "/registry.db"), std::string(4096, 'x'));
}

TEST(RegistryNamesTest, HivesByLongAndShortNames) {
  EXPECT_EQ(HiveFromName("hkcu"), HKEY_CURRENT_USER);
  EXPECT_EQ(HiveFromName("HKEY_LOCAL_MACHINE"), HKEY_LOCAL_MACHINE);
  EXPECT_EQ(HiveFromName("HKCR"), HKEY_CLASSES_ROOT);
  // HKU is not among the accepted names.
  EXPECT_EQ(HiveFromName("HKU"), nullptr);
  EXPECT_STREQ(HiveName(HKEY_CLASSES_ROOT), "HKEY_CLASSES_ROOT");
}

}  // namespace
}  // namespace emberbox::platform
