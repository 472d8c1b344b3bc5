/*
 * Keeps the four user options as REG_DWORD values in one per-user registry key. SettingsKey opens
 * the key for a single operation and closes it when it goes out of scope. A read that fails leaves
 * the caller's default in place, and a write that fails reports a Win32 error. The editor read and
 * write, the shred-run read with its write-backs, and the read-only peek each open their own key
 * and share no state.
 */
#include "settings/settings.h"

#include <algorithm>

#include "platform/registry/registry.h"
#include "settings/integration_switches.h"

namespace emberbox::settings {

namespace {

// The settings key, opened with full access and created when missing (or, when only read, opened to
// read and never created); closed when it goes.
class SettingsKey {
 public:
  // kCreate opens with full access and creates the key when it is missing; kReadOnly only opens it
  // to read.
  enum class Access { kCreate, kReadOnly };
  explicit SettingsKey(Access access = Access::kCreate) {
    result_ = access == Access::kCreate
                  ? RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, &key_, nullptr)
                  : RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key_);
    // A null key makes each later read return false and each write return ERROR_INVALID_HANDLE;
    // result_ keeps the open error for the callers.
    if (result_ != ERROR_SUCCESS) key_ = nullptr;
  }
  ~SettingsKey() {
    if (key_) RegCloseKey(key_);
  }
  // Copying is not allowed, so each handle is closed exactly once.
  SettingsKey(const SettingsKey&) = delete;
  SettingsKey& operator=(const SettingsKey&) = delete;

  bool opened() const { return key_ != nullptr; }
  LONG result() const { return result_; }

  // True with the value when it is stored as REG_DWORD.
  bool ReadInteger(const char* name, LONG* value) const {
    if (!key_) return false;
    DWORD type = REG_NONE, size = sizeof(DWORD);
    DWORD data = 0;
    LONG error = RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size);
    // On failure *value is left untouched, which is what lets callers preload their defaults. A
    // REG_SZ value, or data longer than 4 bytes, counts as absent.
    if (error != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(DWORD)) return false;
    *value = static_cast<LONG>(data);
    return true;
  }

  bool ReadBool(const char* name, bool* value) const {
    LONG number = 0;
    if (!ReadInteger(name, &number)) return false;
    *value = number != 0;
    return true;
  }

  // Without an open key the write fails as a write to no key does.
  LONG WriteInteger(const char* name, LONG value) const {
    if (!key_) return ERROR_INVALID_HANDLE;
    // A negative count round-trips: -1 is stored as 0xFFFFFFFF and read back as -1.
    DWORD data = static_cast<DWORD>(value);
    return RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  }

  LONG WriteBool(const char* name, bool value) const { return WriteInteger(name, value ? 1 : 0); }

 private:
  HKEY key_ = nullptr;
  LONG result_ = ERROR_SUCCESS;
};

}  // namespace

// For example, 25 becomes 10 and 0 becomes 1.
LONG SliderPosition(LONG stored_count) { return std::clamp(stored_count, kMinPasses, kMaxPasses); }

std::string PassCountStatusLine(LONG count) {
  return "The files will be overwritten for " + std::to_string(count) + " time(s)";
}

Options ReadEditorOptions(LONG* open_result) {
  Options options = kEditorDefaults;
  // Opens with kCreate, so even a read creates the missing key.
  SettingsKey key;
  if (open_result) *open_result = key.result();
  key.ReadInteger(kShredCount, &options.shred_count);
  key.ReadBool(kShowIndicator, &options.show_indicator);
  key.ReadBool(kInsertContext, &options.insert_context);
  key.ReadBool(kInsertSendTo, &options.insert_send_to);
  return options;
}

IntegrationSwitches IntegrationSwitches::System() { return {SwitchFileMenuHandler, SwitchSendToShortcut}; }

EditorWriteResult WriteEditorOptions(const Options& options, std::string* error, const IntegrationSwitches& switches) {
  SettingsKey key;
  if (!key.opened()) {
    if (error) *error = std::string("the settings key cannot be opened: ") + platform::RegistryErrorMessage(key.result());
    return EditorWriteResult::kKeyNotOpened;
  }
  // A value that cannot be written is skipped; the editors say nothing about it.
  std::string switch_error;
  // The three write results are ignored.
  key.WriteInteger(kShredCount, options.shred_count);
  key.WriteBool(kShowIndicator, options.show_indicator);
  key.WriteBool(kInsertContext, options.insert_context);
  // A switch left empty is skipped. When the context-menu switch fails, InsertSendTo is neither
  // written nor switched.
  if (switches.file_menu_handler && !switches.file_menu_handler(options.insert_context, &switch_error)) {
    if (error) *error = switch_error;
    return EditorWriteResult::kSwitchFailed;
  }
  key.WriteBool(kInsertSendTo, options.insert_send_to);
  if (switches.send_to_shortcut && !switches.send_to_shortcut(options.insert_send_to, &switch_error)) {
    if (error) *error = switch_error;
    return EditorWriteResult::kSwitchFailed;
  }
  return EditorWriteResult::kWritten;
}

LONG ReadShredRunSettings(ShredRunSettings* settings) {
  *settings = ShredRunSettings{};
  SettingsKey key;
  // With no key, ShredCount keeps its default of 1 and nothing is written.
  if (key.opened() && !key.ReadInteger(kShredCount, &settings->pass_count)) {
    settings->pass_count = 1;
    if (LONG error = key.WriteInteger(kShredCount, 1); error != ERROR_SUCCESS) return error;
  }
  if (!key.ReadBool(kShowIndicator, &settings->show_progress)) {
    settings->show_progress = true;
    if (LONG error = key.WriteBool(kShowIndicator, true); error != ERROR_SUCCESS) {
      // Without a key the write returns ERROR_INVALID_HANDLE, so the open error is returned
      // instead as the more useful cause.
      return key.opened() ? error : key.result();
    }
  }
  return ERROR_SUCCESS;
}

ShredRunSettings PeekShredRunSettings() {
  ShredRunSettings settings;
  // Never creates the key; a missing key yields 1 pass with progress shown.
  SettingsKey key(SettingsKey::Access::kReadOnly);
  if (!key.ReadInteger(kShredCount, &settings.pass_count)) settings.pass_count = 1;
  if (!key.ReadBool(kShowIndicator, &settings.show_progress)) settings.show_progress = true;
  return settings;
}

}  // namespace emberbox::settings
