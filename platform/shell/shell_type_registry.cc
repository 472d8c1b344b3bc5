#include "platform/shell/shell_type_registry.h"

#include "platform/registry/registry.h"

namespace emberbox::platform {

namespace {

// The default value of HKCR\<key> as text; empty when it is missing or not a string.
std::string DefaultValue(const std::string& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return {};
  char buffer[260] = {};
  DWORD type = 0, size = sizeof buffer - 1;
  LSTATUS status = RegQueryValueExA(handle, "", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  return std::string(buffer);
}

}  // namespace

std::string RegisteredTypeName(std::string_view extension) {
  if (extension.empty()) return {};
  std::string file_class = DefaultValue(std::string(extension));
  if (file_class.empty() || file_class.find('\\') != std::string::npos) return {};
  return DefaultValue(file_class);
}

}  // namespace emberbox::platform
