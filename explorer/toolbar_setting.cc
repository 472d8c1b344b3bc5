/*
 * Resolves the toolbar kind from this process's choice first, then the "Toolbar" string under
 * kExplorerKey. It falls back to views on every missing, unreadable or unknown value. Storing
 * writes the registry and clears the choice.
 */
#include "explorer/toolbar_setting.h"

#include <string>

#include "platform/registry/registry.h"

namespace emberbox::explorer {

namespace {
std::optional<ToolbarKind> for_run;
}  // namespace

std::optional<ToolbarKind> ParseToolbarKind(std::string_view text) {
  if (text == "classic") return ToolbarKind::kClassic;
  if (text == "views") return ToolbarKind::kViews;
  return std::nullopt;
}

const char* ToolbarKindName(ToolbarKind kind) { return kind == ToolbarKind::kClassic ? "classic" : "views"; }

ToolbarKind CurrentToolbarKind() {
  if (for_run) return *for_run;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kExplorerKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return ToolbarKind::kViews;
  char text[32] = {};
  // One byte is kept back, so the buffer stays zero-terminated even for a value that fills the
  // rest.
  DWORD size = sizeof text - 1, type = 0;
  const LSTATUS status = RegQueryValueExA(key, kToolbarValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return ToolbarKind::kViews;
  // The stored size counts the terminator: "classic" reads as size 8, and strnlen cuts it to 7
  // characters.
  return ParseToolbarKind(std::string(text, strnlen(text, size))).value_or(ToolbarKind::kViews);
}

bool StoreToolbarKind(ToolbarKind kind) {
  for_run.reset();
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kExplorerKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const std::string name = ToolbarKindName(kind);
  const LSTATUS status = RegSetValueExA(key, kToolbarValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                                        static_cast<DWORD>(name.size() + 1));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

void SetToolbarKindForRun(std::optional<ToolbarKind> kind) { for_run = kind; }

}  // namespace emberbox::explorer
