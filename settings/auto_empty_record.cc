/*
 * Reads, writes and describes the auto-empty day count, kept as a DWORD value under the settings
 * key. The write compares with the read first, so storing an unchanged count touches nothing, and
 * a count of zero or less removes the value instead of storing it.
 */
#include "settings/auto_empty_record.h"

#include "platform/registry/registry.h"
#include "settings/settings.h"

namespace emberbox::settings {

LONG ReadAutoEmptyDays() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD type = REG_NONE, size = sizeof(DWORD), data = 0;
  const LONG error = RegQueryValueExA(key, kAutoEmptyDays, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size);
  RegCloseKey(key);
  if (error != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(DWORD)) return 0;
  // A stored DWORD above the LONG range turns negative in the cast and so reads as 0, like a
  // missing value.
  return static_cast<LONG>(data) > 0 ? static_cast<LONG>(data) : 0;
}

LONG WriteAutoEmptyDays(LONG days) {
  if (ReadAutoEmptyDays() == days) return ERROR_SUCCESS;
  HKEY key = nullptr;
  // Only a positive count creates the key; removal opens an existing key and never creates one.
  LONG error = days > 0 ? RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr)
                        : RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_ALL_ACCESS, &key);
  if (error != ERROR_SUCCESS) return days > 0 ? error : ERROR_SUCCESS;  // no key: no record to remove
  if (days > 0) {
    const DWORD data = static_cast<DWORD>(days);
    error = RegSetValueExA(key, kAutoEmptyDays, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  } else {
    error = RegDeleteValueA(key, kAutoEmptyDays);
    // A value already absent counts as removed.
    if (error == ERROR_FILE_NOT_FOUND) error = ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return error;
}

std::string AutoEmptyLine(LONG days) {
  if (days <= 0) return "Empties itself: off ('emberbox autoempty on DAYS' switches it on)";
  return "Empties itself: every day, what has been in the bin longer than " + std::to_string(days) +
         " days is shredded";
}

}  // namespace emberbox::settings
