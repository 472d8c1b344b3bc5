// Fuzzes registry value reads: a value of any type, name and bytes is stored on the process's temporary
// machine, then read back through buffers too small, just right and too big, by enumeration, and by
// the platform's readers of string values (ReadStringValue, and the file-type names the shell shows).
//
// Input: the value's type (32 bits), one byte of flags (bit 0: the key's default value, named by a
// null name), a length byte and that many bytes of name (up to its first NUL), a byte for one more
// buffer size, then the value's bytes.
//
// A buffer too small gets nothing and the size it needs (ERROR_MORE_DATA); one big enough gets the
// bytes and their size; nothing is ever written past either. A string read stops at the first NUL
// and at the reader's own bound.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell_type_registry.h"

namespace {

constexpr char kKey[] = "Software\\Emberbox fuzz";
constexpr BYTE kUntouched = 0x5A;

HKEY FuzzKey() {
  static HKEY key = [] {
    emberbox::fuzz::Machine();
    HKEY opened = nullptr;
    FUZZ_CHECK(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                               &opened, nullptr) == ERROR_SUCCESS);
    return opened;
  }();
  return key;
}

// A buffer of exactly `size` bytes (one when 0), each kUntouched.
std::unique_ptr<BYTE[]> Buffer(DWORD size) {
  auto buffer = std::make_unique<BYTE[]>(size ? size : 1);
  std::memset(buffer.get(), kUntouched, size ? size : 1);
  return buffer;
}

void CheckUntouched(const BYTE* bytes, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) FUZZ_CHECK(bytes[i] == kUntouched);
}

// Reads the value through a buffer of `size` bytes, by name or (index 0) by enumeration.
void CheckRead(HKEY key, const char* name, bool enumerate, DWORD type, const std::string& data, DWORD size) {
  const auto buffer = Buffer(size);
  DWORD got_type = REG_NONE, got_size = size;
  LONG result;
  if (enumerate) {
    char value_name[300];
    DWORD name_size = sizeof value_name;
    result = RegEnumValueA(key, 0, value_name, &name_size, nullptr, &got_type, buffer.get(), &got_size);
    if (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
      FUZZ_CHECK(std::string_view(value_name, name_size) == std::string_view(name ? name : ""));
    }
  } else {
    result = RegQueryValueExA(key, name, nullptr, &got_type, buffer.get(), &got_size);
  }
  FUZZ_CHECK(got_size == data.size());
  FUZZ_CHECK(got_type == type);
  if (size < data.size()) {
    FUZZ_CHECK(result == ERROR_MORE_DATA);
    CheckUntouched(buffer.get(), 0, size);
  } else {
    FUZZ_CHECK(result == ERROR_SUCCESS);
    FUZZ_CHECK(std::memcmp(buffer.get(), data.data(), data.size()) == 0);
    CheckUntouched(buffer.get(), data.size(), size);
  }
}

// Enumerates the value's name into a buffer of `size` characters.
void CheckName(HKEY key, const std::string& name, DWORD size) {
  const auto buffer = Buffer(size);
  DWORD got = size;
  const LONG result = RegEnumValueA(key, 0, reinterpret_cast<char*>(buffer.get()), &got, nullptr, nullptr, nullptr,
                                    nullptr);
  if (size < name.size() + 1) {
    FUZZ_CHECK(result == ERROR_MORE_DATA);
    CheckUntouched(buffer.get(), 0, size);
  } else {
    FUZZ_CHECK(result == ERROR_SUCCESS && got == name.size());
    FUZZ_CHECK(std::memcmp(buffer.get(), name.c_str(), name.size() + 1) == 0);
    CheckUntouched(buffer.get(), name.size() + 1, size);
  }
}

// The text a string reader takes from the value: up to its first NUL; nothing from a value that is no
// string.
std::string TextOf(DWORD type, const std::string& data) {
  if (type != REG_SZ && type != REG_EXPAND_SZ) return "";
  return data.substr(0, data.find('\0'));
}

void SetDefault(HKEY root, const char* key_name, DWORD type, const std::string& data) {
  HKEY key = nullptr;
  FUZZ_CHECK(RegCreateKeyExA(root, key_name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr) == ERROR_SUCCESS);
  FUZZ_CHECK(RegSetValueExA(key, "", 0, type, reinterpret_cast<const BYTE*>(data.data()),
                            static_cast<DWORD>(data.size())) == ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  HKEY key = FuzzKey();
  emberbox::fuzz::InputReader input(data, size);
  const DWORD type = input.DoubleWord();
  const bool null_name = input.Flag();
  std::string name(input.Piece(40));
  name = name.substr(0, name.find('\0'));
  const DWORD extra_size = input.Byte();
  const std::string bytes(input.Rest());
  const char* value_name = null_name ? nullptr : name.c_str();
  if (null_name) name.clear();

  FUZZ_CHECK(RegSetValueExA(key, value_name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                            static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS);

  DWORD got_type = REG_NONE, got_size = 0;
  FUZZ_CHECK(RegQueryValueExA(key, value_name, nullptr, &got_type, nullptr, &got_size) == ERROR_SUCCESS);
  FUZZ_CHECK(got_type == type && got_size == bytes.size());
  BYTE one = 0;
  FUZZ_CHECK(RegQueryValueExA(key, value_name, nullptr, nullptr, &one, nullptr) == ERROR_INVALID_PARAMETER);
  const DWORD length = static_cast<DWORD>(bytes.size());
  for (DWORD buffer_size : {DWORD{0}, DWORD{1}, length ? length - 1 : 0, length, length + 1, extra_size}) {
    CheckRead(key, value_name, false, type, bytes, buffer_size);
    CheckRead(key, value_name, true, type, bytes, buffer_size);
  }
  for (DWORD name_size : {DWORD{0}, static_cast<DWORD>(name.size()), static_cast<DWORD>(name.size() + 1)}) {
    CheckName(key, name, name_size);
  }
  FUZZ_CHECK(emberbox::platform::ReadStringValue(HKEY_CURRENT_USER, kKey, value_name) == TextOf(type, bytes));

  // The shell's type names: ".fz" names a class, and the class its type name; both are this value here.
  SetDefault(HKEY_CLASSES_ROOT, ".fz", type, bytes);
  SetDefault(HKEY_CLASSES_ROOT, "fzfile", type, bytes);
  const std::string type_name = emberbox::platform::RegisteredTypeName(".fz");
  FUZZ_CHECK(type_name.size() < 260 && type_name.find('\0') == std::string::npos);
  const std::string text = TextOf(type, bytes);
  if (text == "fzfile" && bytes.size() < 260) FUZZ_CHECK(type_name == "fzfile");

  FUZZ_CHECK(RegDeleteValueA(key, value_name) == ERROR_SUCCESS);
  return 0;
}
