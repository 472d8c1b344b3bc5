/*
 * Walks registry hives depth first into one sorted map, with an entry for each key, each value and
 * each null DACL, and lists how two such maps differ. Names are upper-cased so that dumps compare
 * regardless of the case the registry returns.
 */
#include "testing/registry_dump.h"

#include <vector>

#include "platform/files/paths.h"
#include "platform/registry/registry.h"
#include "platform/registry/security.h"

namespace emberbox::testing {

namespace {

std::string Upper(std::string_view text) { return platform::UpperCase(text); }

void DumpKey(HKEY key, const std::string& path, RegistryDump* out) {
  (*out)[path] = "";
  for (DWORD i = 0;; ++i) {
    char name[512];
    BYTE data[4096];
    DWORD name_size = sizeof name, data_size = sizeof data, type = 0;
    // Enumeration stops at the first index that does not return ERROR_SUCCESS. A REG_SZ value
    // "Path" under HKCR\X becomes "HKCR\X|PATH" = "1:" followed by its raw bytes, terminator
    // included.
    if (RegEnumValueA(key, i, name, &name_size, nullptr, &type, data, &data_size) != ERROR_SUCCESS) break;
    (*out)[path + "|" + Upper(std::string(name, name_size))] =
        std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(data), data_size);
  }
  BYTE descriptor[256];
  DWORD size = sizeof descriptor;
  if (RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor, &size) == ERROR_SUCCESS) {
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    // Only a DACL that is present but null is recorded; a key with no DACL, or with a real one,
    // adds nothing.
    if (GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) && present && !dacl) {
      (*out)[path + "|(dacl)"] = "null";
    }
  }
  std::vector<std::string> children;
  for (DWORD i = 0;; ++i) {
    char name[512];
    DWORD name_size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &name_size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.emplace_back(name, name_size);
  }
  for (const std::string& child : children) {
    HKEY sub;
    // A subkey that cannot be opened for reading is skipped with its whole subtree, and gets no
    // entry of its own.
    if (RegOpenKeyExA(key, child.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    DumpKey(sub, path + "\\" + Upper(child), out);
    RegCloseKey(sub);
  }
}

}  // namespace

// Each hive is dumped into its own map so that its bare entry, such as "HKCR" = "", can be erased
// before the merge.
RegistryDump DumpRegistry(std::initializer_list<const char*> hives) {
  RegistryDump out;
  for (const char* hive : hives) {
    RegistryDump one;
    DumpKey(platform::HiveFromName(hive), hive, &one);
    one.erase(hive);
    out.insert(one.begin(), one.end());
  }
  return out;
}

// Goes through want for missing and changed entries, then through got for extras, in key order.
// For got {A:1} and want {A:2, B:""}, the output is "A = 1, wanted 2" and then "missing B =".
std::string DumpDifference(const RegistryDump& got, const RegistryDump& want) {
  auto shown = [](const std::string& v) {
    std::string text;
    for (char c : v) text += c == '\0' ? std::string("\\0") : std::string(1, c);
    return text;
  };
  std::string out;
  for (const auto& [k, v] : want) {
    auto it = got.find(k);
    if (it == got.end()) out += "  missing " + k + " = " + shown(v) + "\n";
    else if (it->second != v) out += "  " + k + " = " + shown(it->second) + ", wanted " + shown(v) + "\n";
  }
  for (const auto& [k, v] : got) {
    if (!want.count(k)) out += "  extra " + k + " = " + shown(v) + "\n";
  }
  return out;
}

}  // namespace emberbox::testing
