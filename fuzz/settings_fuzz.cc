// Fuzzes the reading of the user's options from the registry: the four values are stored with any type
// and any bytes (or left out, or the whole key missing) on the process's temporary machine, then read
// as the option editors and the shred run read them.
//
// Input: for each of ShredCount, ShowIndicator, InsertContext and InsertSendTo in turn, one byte (bit
// 0: stored; bit 1: as REG_DWORD, else with the type in the next 32 bits; bit 2: its name in lower
// case), a length byte (up to 12) and that many bytes of data; then one byte whose bit 0 removes the
// whole key.
//
// A value counts only when it is a REG_DWORD of 4 bytes; any other gives the reader's default, and
// the shred run writes its default back as a REG_DWORD.
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/files/paths.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"

namespace {

namespace settings = emberbox::settings;

struct StoredValue {
  const char* name = nullptr;
  bool stored = false;
  DWORD type = REG_NONE;
  std::string data;

  // The value as the readers must see it: set when it is a REG_DWORD of 4 bytes.
  bool Counts(LONG* value) const {
    if (!stored || type != REG_DWORD || data.size() != sizeof(DWORD)) return false;
    DWORD number;
    std::memcpy(&number, data.data(), sizeof number);
    *value = static_cast<LONG>(number);
    return true;
  }
};

HKEY OpenSettingsKey() {
  HKEY key = nullptr;
  FUZZ_CHECK(RegCreateKeyExA(HKEY_CURRENT_USER, settings::kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS);
  return key;
}

// After the shred run: the value is a REG_DWORD of 4 bytes holding `expected`.
void CheckWrittenBack(HKEY key, const char* name, LONG expected) {
  DWORD type = REG_NONE, number = 0, size = sizeof number;
  FUZZ_CHECK(RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&number), &size) == ERROR_SUCCESS);
  FUZZ_CHECK(type == REG_DWORD && size == sizeof number && static_cast<LONG>(number) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  emberbox::fuzz::Machine();
  emberbox::fuzz::InputReader input(data, size);
  const char* const kNames[] = {settings::kShredCount, settings::kShowIndicator, settings::kInsertContext,
                                settings::kInsertSendTo};
  std::array<StoredValue, 4> values;
  std::array<std::string, 4> names;
  for (size_t i = 0; i < values.size(); ++i) {
    values[i].name = kNames[i];
    const std::uint8_t form = input.Byte();
    values[i].stored = form & 1;
    values[i].type = (form & 2) ? REG_DWORD : input.DoubleWord();
    values[i].data = std::string(input.Take(input.Byte() % 13));
    names[i] = values[i].name;
    if (form & 4) {
      names[i] = emberbox::platform::FoldCase(names[i]);
    }
  }
  const bool key_missing = input.Flag();

  const LONG removed = RegDeleteKeyA(HKEY_CURRENT_USER, settings::kSettingsKey);
  FUZZ_CHECK(removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND);
  if (key_missing) {
    for (StoredValue& value : values) value.stored = false;
  } else {
    HKEY key = OpenSettingsKey();
    for (size_t i = 0; i < values.size(); ++i) {
      if (!values[i].stored) continue;
      FUZZ_CHECK(RegSetValueExA(key, names[i].c_str(), 0, values[i].type,
                                reinterpret_cast<const BYTE*>(values[i].data.data()),
                                static_cast<DWORD>(values[i].data.size())) == ERROR_SUCCESS);
    }
    RegCloseKey(key);
  }

  LONG opened = ERROR_INVALID_FUNCTION;
  const settings::Options options = settings::ReadEditorOptions(&opened);
  FUZZ_CHECK(opened == ERROR_SUCCESS);
  settings::Options expected = settings::kEditorDefaults;
  LONG number = 0;
  if (values[0].Counts(&number)) expected.shred_count = number;
  if (values[1].Counts(&number)) expected.show_indicator = number != 0;
  if (values[2].Counts(&number)) expected.insert_context = number != 0;
  if (values[3].Counts(&number)) expected.insert_send_to = number != 0;
  FUZZ_CHECK(options == expected);
  const LONG position = settings::SliderPosition(options.shred_count);
  FUZZ_CHECK(position >= settings::kMinPasses && position <= settings::kMaxPasses);
  FUZZ_CHECK(settings::PassCountStatusLine(options.shred_count).find(std::to_string(options.shred_count)) !=
             std::string::npos);

  settings::ShredRunSettings run;
  FUZZ_CHECK(settings::ReadShredRunSettings(&run) == ERROR_SUCCESS);
  LONG count = 1, indicator = 1;
  values[0].Counts(&count);
  values[1].Counts(&indicator);
  FUZZ_CHECK(run.pass_count == count);
  FUZZ_CHECK(run.show_progress == (indicator != 0));
  HKEY key = OpenSettingsKey();
  CheckWrittenBack(key, settings::kShredCount, count);
  CheckWrittenBack(key, settings::kShowIndicator, indicator);
  RegCloseKey(key);
  return 0;
}
