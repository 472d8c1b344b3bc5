// emberbox reg: a person's view of the machine's registry (query, set, delete), in the manner of
// Windows' own reg tool.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "platform/registry/registry.h"

namespace emberbox::cli {

namespace {

// A key as given on the command line, split up for the registry calls. `hive` is null until
// ParseKeyPath succeeds.
struct KeyPath {
  HKEY hive = nullptr;
  std::string sub_key;  // without a trailing backslash
  std::string shown;    // the long form, for messages and listings
};

// "HKCU\Software\x" or "HKEY_CURRENT_USER\Software\x\" into its hive and sub key.
bool ParseKeyPath(const std::string& text, KeyPath* path, std::string* error) {
  // The text before the first backslash names the hive. With no backslash, the whole text does,
  // and the key is the hive itself.
  size_t slash = text.find('\\');
  path->hive = platform::HiveFromName(text.substr(0, slash));
  if (!path->hive) {
    *error = "'" + text + "' does not start with a root key (HKCU, HKLM, HKCR or their long forms)";
    return false;
  }
  path->sub_key = slash == std::string::npos ? "" : text.substr(slash + 1);
  while (!path->sub_key.empty() && path->sub_key.back() == '\\') path->sub_key.pop_back();
  // The long form is shown whatever was typed, so HKCU\Software is listed as
  // HKEY_CURRENT_USER\Software.
  path->shown = platform::HiveName(path->hive);
  if (!path->sub_key.empty()) path->shown += "\\" + path->sub_key;
  return true;
}

const char* TypeName(DWORD type) {
  switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN: return "REG_DWORD_BIG_ENDIAN";
    case REG_LINK: return "REG_LINK";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "REG_UNKNOWN";
  }
}

// Two uppercase hex digits per byte, with no separators: the bytes 05 00 give "0500".
std::string HexBytes(const std::vector<BYTE>& data) {
  std::string out;
  char digits[3];
  for (BYTE b : data) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    out += digits;
  }
  return out;
}

// The value's data as reg shows it; data of the wrong size for its type is shown as bytes.
std::string ShowData(DWORD type, const std::vector<BYTE>& data) {
  auto text = [&data] {
    std::string s(data.begin(), data.end());
    // The text ends at the first NUL, which drops the terminator stored with the string; data with
    // no NUL is taken whole.
    return s.substr(0, s.find('\0'));
  };
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: return text();
    case REG_DWORD:
      // A DWORD whose data is not exactly four bytes falls through to the hex display.
      if (data.size() == 4) {
        DWORD v;
        // memcpy reads the value without assuming the byte buffer is aligned for a DWORD.
        std::memcpy(&v, data.data(), 4);
        char out[16];
        std::snprintf(out, sizeof out, "0x%x", v);
        return out;
      }
      break;
    case REG_QWORD:
      if (data.size() == 8) {
        unsigned long long v;
        std::memcpy(&v, data.data(), 8);
        char out[24];
        std::snprintf(out, sizeof out, "0x%llx", v);
        return out;
      }
      break;
    // The strings are joined with a literal \0, the same form Set accepts: the bytes a,0,b,0,0
    // give "a\0b".
    case REG_MULTI_SZ: {
      std::string out;
      size_t pos = 0;
      while (pos < data.size() && data[pos] != 0) {
        const char* s = reinterpret_cast<const char*>(data.data() + pos);
        // strnlen is bounded by the bytes left, so a last string with no NUL stops at the end of
        // the data.
        size_t len = strnlen(s, data.size() - pos);
        if (!out.empty()) out += "\\0";
        out.append(s, len);
        pos += len + 1;
      }
      return out;
    }
    default: break;
  }
  return HexBytes(data);
}

bool ParseType(const std::string& name, DWORD* type) {
  // Names match exactly and in lower case, as the --type check allows.
  static const std::pair<const char*, DWORD> kTypes[] = {
      {"sz", REG_SZ},       {"expand_sz", REG_EXPAND_SZ}, {"binary", REG_BINARY},
      {"dword", REG_DWORD}, {"multi_sz", REG_MULTI_SZ},   {"qword", REG_QWORD},
      {"none", REG_NONE}};
  for (const auto& [text, value] : kTypes) {
    if (name == text) {
      *type = value;
      return true;
    }
  }
  return false;
}

// The bytes to store for `data` given as a person types it. False with the reason when it does not
// fit the type.
bool EncodeData(DWORD type, const std::string& data, std::vector<BYTE>* bytes, std::string* error) {
  bytes->clear();
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      bytes->assign(data.begin(), data.end());
      bytes->push_back(0);
      return true;
    case REG_DWORD:
    case REG_QWORD: {
      size_t used = 0;
      unsigned long long v = 0;
      try {
        // Base 0 lets stoull take decimal, hexadecimal after 0x, or octal after a leading 0.
        // `used` counts the characters consumed.
        v = std::stoull(data, &used, 0);
      } catch (...) {
        used = 0;
      }
      // The whole text must be consumed, so "5x" fails. Empty text throws and leaves `used` at 0,
      // so data[0] is never read for it. stoull accepts a minus sign by wrapping the value, so a
      // leading '-' is refused here. 4294967296 passes as a qword but fails as a dword.
      if (used == 0 || used != data.size() || data[0] == '-' || (type == REG_DWORD && v > 0xFFFFFFFFull)) {
        *error = "'" + data + "' is not a " + (type == REG_DWORD ? "32" : "64") +
                 "-bit unsigned number (decimal, or hexadecimal with 0x)";
        return false;
      }
      size_t width = type == REG_DWORD ? 4 : 8;
      // Written lowest byte first, so 5 as a dword is stored as 05 00 00 00.
      for (size_t i = 0; i < width; ++i) bytes->push_back(static_cast<BYTE>(v >> (8 * i)));
      return true;
    }
    case REG_MULTI_SZ: {
      // Strings separated by a literal \0, as reg takes them.
      size_t pos = 0;
      // Empty text skips the loop and stores only the final terminator. For "a\0b" the loop stores
      // a,0,b,0, and the final 0 follows.
      while (pos <= data.size() && !data.empty()) {
        size_t cut = data.find("\\0", pos);
        std::string part = data.substr(pos, cut == std::string::npos ? std::string::npos : cut - pos);
        bytes->insert(bytes->end(), part.begin(), part.end());
        bytes->push_back(0);
        if (cut == std::string::npos) break;
        // Steps over the two characters of the \0 separator.
        pos = cut + 2;
      }
      bytes->push_back(0);
      return true;
    }
    default: {
      // Spaces and commas may group the digits, so "05 00,00" reads as 050000.
      std::string digits;
      for (char c : data) {
        if (c == ' ' || c == ',') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
          *error = "'" + data + "' is not hexadecimal bytes (such as 0500 0000)";
          return false;
        }
        digits += c;
      }
      if (digits.size() % 2) {
        *error = "'" + data + "' has an odd number of hexadecimal digits";
        return false;
      }
      for (size_t i = 0; i < digits.size(); i += 2) {
        // Each pair of digits becomes one byte, in the order typed.
        bytes->push_back(static_cast<BYTE>(std::stoul(digits.substr(i, 2), nullptr, 16)));
      }
      return true;
    }
  }
}

// Prints the registry error for `what` and returns the failure status, so callers can return it
// directly.
int Fail(const std::string& what, LONG result) {
  std::cerr << "emberbox: " << what << ": " << platform::RegistryErrorMessage(result) << "\n";
  return kExitFailure;
}

// An empty value name is the key's default value, shown the way reg shows it.
std::string ShownName(const std::string& name) { return name.empty() ? "(Default)" : name; }

// Prints the key's values (or only `only`), then its subkeys' paths.
int Query(const KeyPath& path, const std::optional<std::string>& only) {
  HKEY key = nullptr;
  LONG result = RegOpenKeyExA(path.hive, path.sub_key.c_str(), 0, KEY_READ, &key);
  if (result != ERROR_SUCCESS) return Fail(path.shown, result);
  std::printf("%s\n", path.shown.c_str());
  int status = kExitOk;
  auto print = [](const std::string& name, DWORD type, const std::vector<BYTE>& data) {
    std::printf("    %s    %s    %s\n", ShownName(name).c_str(), TypeName(type), ShowData(type, data).c_str());
  };
  if (only) {
    DWORD type = 0, size = 0;
    // The first query asks only for the size, so the buffer can be made to fit. The second query
    // fills it and may report a smaller size.
    result = RegQueryValueExA(key, only->c_str(), nullptr, &type, nullptr, &size);
    std::vector<BYTE> data(size);
    if (result == ERROR_SUCCESS) result = RegQueryValueExA(key, only->c_str(), nullptr, &type, data.data(), &size);
    if (result == ERROR_SUCCESS) {
      data.resize(size);
      print(*only, type, data);
    } else {
      status = Fail(path.shown + "\\" + ShownName(*only), result);
    }
  } else {
    for (DWORD i = 0;; ++i) {
      char name[16384];
      // name_size is set before each call because the call overwrites it.
      DWORD name_size = sizeof name, type = 0, size = 0;
      result = RegEnumValueA(key, i, name, &name_size, nullptr, &type, nullptr, &size);
      // Any failure ends the listing, including the one that means no more values.
      if (result != ERROR_SUCCESS) break;
      std::vector<BYTE> data(size);
      name_size = sizeof name;
      // The buffer is sized from the first call. The name size is reset because the first call
      // replaced it with the name's length.
      if (RegEnumValueA(key, i, name, &name_size, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
      data.resize(size);
      print(name, type, data);
    }
    bool first = true;
    for (DWORD i = 0;; ++i) {
      char name[256];
      DWORD name_size = sizeof name;
      if (RegEnumKeyExA(key, i, name, &name_size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      // A blank line separates the values from the subkeys, and it appears only when there is at
      // least one subkey.
      if (first) std::printf("\n");
      first = false;
      std::printf("%s\\%s\n", path.shown.c_str(), name);
    }
  }
  RegCloseKey(key);
  return status;
}

int Set(const KeyPath& path, const std::string& name, const std::string& type_name, const std::string& data) {
  DWORD type = REG_SZ;
  std::vector<BYTE> bytes;
  std::string error;
  // A failed type parse leaves `error` empty, which is how the message tells an unknown type from
  // bad data.
  if (!ParseType(type_name, &type) || !EncodeData(type, data, &bytes, &error)) {
    std::cerr << "emberbox: " << (error.empty() ? "unknown type '" + type_name + "'" : error) << "\n";
    return kExitUsage;
  }
  HKEY key = nullptr;
  // The key is created when missing and opened when present; only set-value access is requested.
  LONG result = RegCreateKeyExA(path.hive, path.sub_key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                nullptr, &key, nullptr);
  if (result != ERROR_SUCCESS) return Fail(path.shown, result);
  // The encoded bytes include their terminators, so the stored size counts them too.
  result = RegSetValueExA(key, name.c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? kExitOk : Fail(path.shown + "\\" + ShownName(name), result);
}

// Deletes `sub_key` of `parent` with everything below it, deepest first.
LONG DeleteTree(HKEY parent, const std::string& sub_key) {
  // Subkeys are collected and the handle is closed before anything is deleted, because deleting
  // during enumeration would shift the indexes.
  HKEY key = nullptr;
  LONG result = RegOpenKeyExA(parent, sub_key.c_str(), 0, KEY_READ, &key);
  if (result != ERROR_SUCCESS) return result;
  std::vector<std::string> children;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD name_size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &name_size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // name_size holds the length written, without the terminator.
    children.emplace_back(name, name_size);
  }
  RegCloseKey(key);
  for (const std::string& child : children) {
    // Each child is deleted by its path under the same parent, depth first, so a key is empty by
    // the time RegDeleteKeyA reaches it. The first failure stops the walk.
    result = DeleteTree(parent, sub_key + "\\" + child);
    if (result != ERROR_SUCCESS) return result;
  }
  return RegDeleteKeyA(parent, sub_key.c_str());
}

int Delete(const KeyPath& path, const std::optional<std::string>& name) {
  if (name) {
    HKEY key = nullptr;
    LONG result = RegOpenKeyExA(path.hive, path.sub_key.c_str(), 0, KEY_SET_VALUE, &key);
    if (result != ERROR_SUCCESS) return Fail(path.shown, result);
    result = RegDeleteValueA(key, name->c_str());
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? kExitOk : Fail(path.shown + "\\" + ShownName(*name), result);
  }
  // Deleting a whole hive is refused before any registry call is made.
  if (path.sub_key.empty()) {
    std::cerr << "emberbox: " << path.shown << " is a root key and cannot be deleted\n";
    return kExitUsage;
  }
  LONG result = DeleteTree(path.hive, path.sub_key);
  return result == ERROR_SUCCESS ? kExitOk : Fail(path.shown, result);
}

}  // namespace

void AddRegCommand(CLI::App& app, int& status) {
  auto* reg = app.add_subcommand("reg", "Query and change the machine's registry");
  reg->require_subcommand(1);
  reg->footer(
      "Keys start with a root: HKCU, HKLM, HKCR or their long forms (HKEY_CURRENT_USER, ...).\n"
      "An empty NAME (\"\") is the key's default value.");

  // One set of arguments is shared by all three subcommands, and only the chosen subcommand fills
  // and reads it.
  struct Arguments {
    std::string key, name, type = "sz", data;
    std::optional<std::string> value;
  };
  auto args = std::make_shared<Arguments>();

  // Runs `work` on the parsed key; a key that names no root is a usage error.
  auto on_key = [&status, args](auto work) {
    // The returned callback parses the key only when its subcommand runs, then stores work's exit
    // status.
    return [&status, args, work] {
      KeyPath path;
      std::string error;
      if (!ParseKeyPath(args->key, &path, &error)) {
        std::cerr << "emberbox: " << error << "\n";
        status = kExitUsage;
        return;
      }
      status = work(path);
    };
  };

  auto* query = reg->add_subcommand("query", "Show a key's values and subkeys, or one value");
  query->add_option("KEY", args->key, "The key")->required();
  query->add_option("NAME", args->value, "Only this value");
  query->footer("Example: emberbox reg query 'HKCU\\SOFTWARE\\vantrel\\Tunewright\\Emberbox'");
  // args->value stays empty unless NAME was given, so by default the whole key is listed.
  query->callback(on_key([args](const KeyPath& path) { return Query(path, args->value); }));

  auto* set = reg->add_subcommand("set", "Set a value, creating the key when it is missing");
  set->add_option("KEY", args->key, "The key")->required();
  set->add_option("NAME", args->name, "The value's name")->required();
  set->add_option("--type", args->type, "sz, expand_sz, dword, qword, binary, multi_sz or none (default sz)")
      ->check(CLI::IsMember({"sz", "expand_sz", "dword", "qword", "binary", "multi_sz", "none"}));
  set->add_option("--data", args->data,
                  "The data: text; a number (0x for hexadecimal); hexadecimal bytes; strings split by \\0");
  set->footer(
      "Examples:\n"
      "  emberbox reg set 'HKCU\\SOFTWARE\\vantrel\\Tunewright\\Emberbox' ShredCount --type dword --data 5\n"
      "  emberbox reg set HKCU\\Software\\Test Blob --type binary --data '05 00 00 00'");
  // Without --data, sz stores an empty string, while dword and qword refuse the empty text.
  set->callback(
      on_key([args](const KeyPath& path) { return Set(path, args->name, args->type, args->data); }));

  auto* del = reg->add_subcommand("delete", "Delete a value, or a key with everything below it");
  del->add_option("KEY", args->key, "The key")->required();
  del->add_option("NAME", args->value, "Only this value");
  del->footer("Example: emberbox reg delete 'HKCU\\SOFTWARE\\vantrel\\Tunewright\\Emberbox' ShredCount");
  // Without NAME, the key is deleted together with everything below it.
  del->callback(on_key([args](const KeyPath& path) { return Delete(path, args->value); }));
}

}  // namespace emberbox::cli
