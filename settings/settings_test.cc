/*
 * Tests the settings key's readers and writers through the registry API on a TempMachine. Helpers
 * plant typed values straight into the key and list them back in order, and registry fault rules
 * deny opens, writes or single value sets. Editor reads take only well-formed DWORDs and fall back
 * value by value to their own defaults. The editor write stores four values in a fixed order with
 * the two integration switches between them. The shred run's read writes its own defaults back
 * where values are missing, while the peek only reads.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "testing/temp_machine.h"

namespace emberbox::settings {
namespace {

using testing::TempMachine;

// A stored value: name, type and bytes.
struct Stored {
  std::string name;
  DWORD type;
  std::string bytes;
};

// The four bytes of `value` in memory order, as a REG_DWORD holds them; on little-endian Windows
// Dword(25) is 19 00 00 00.
std::string Dword(DWORD value) { return std::string(reinterpret_cast<const char*>(&value), sizeof value); }

// Creates the settings key if needed and sets each value with its exact type and bytes, so tests
// can plant malformed data. It adds to what the key holds and deletes nothing. An ASSERT failure
// returns from this helper only.
void Store(const std::vector<Stored>& values) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (const Stored& value : values) {
    ASSERT_EQ(RegSetValueExA(key, value.name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.bytes.data()),
                             static_cast<DWORD>(value.bytes.size())),
              ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

// What the settings key holds, in the order the values were created; nothing when it is missing.
std::vector<Stored> Contents(bool* exists = nullptr) {
  std::vector<Stored> values;
  HKEY key = nullptr;
  // Opened read-only by its literal path, so listing never creates the key; `exists` reports
  // whether it was there.
  bool opened = RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vantrel\\Tunewright\\Emberbox", 0, KEY_READ, &key) ==
                ERROR_SUCCESS;
  if (exists) *exists = opened;
  if (!opened) return values;
  // Walks value indexes until RegEnumValueA fails: ERROR_NO_MORE_ITEMS ends it, and so would a
  // name or data larger than the 64-byte buffers.
  for (DWORD i = 0;; ++i) {
    char name[64];
    BYTE data[64];
    DWORD name_size = sizeof name, type = 0, data_size = sizeof data;
    if (RegEnumValueA(key, i, name, &name_size, nullptr, &type, data, &data_size) != ERROR_SUCCESS) break;
    // name_size comes back without the terminator and data_size as the stored length, so text
    // values keep their trailing NUL.
    values.push_back({std::string(name, name_size), type, std::string(reinterpret_cast<char*>(data), data_size)});
  }
  RegCloseKey(key);
  return values;
}

std::vector<std::string> Names(const std::vector<Stored>& values) {
  std::vector<std::string> names;
  for (const Stored& value : values) names.emplace_back(value.name);
  return names;
}

class SettingsTest : public ::testing::Test {
 protected:
  // Clears any fault rule a test left, even one ended early by an assertion, so it cannot reach
  // the next test.
  void TearDown() override { platform::SetRegistryFaults(""); }

  TempMachine machine_;
};

TEST_F(SettingsTest, EditorsReadOnlyDwordsAndTheirOwnDefaultsForTheRest) {
  // Defaults are {3, false, true, true}. A value counts only as a REG_DWORD of exactly four bytes,
  // so text, REG_BINARY and a two-byte DWORD all keep the default. The count is not clamped: 25
  // and -1 read back as stored. ShowIndicator 2 reads true, and insertsendto matches InsertSendTo
  // because registry value names ignore case.
  struct Case {
    const char* what;
    std::vector<Stored> stored;
    Options expected;
  } cases[] = {
      {"nothing stored", {}, {3, false, true, true}},
      {"count as text", {{"ShredCount", REG_SZ, std::string("5", 2)}}, {3, false, true, true}},
      {"count as 4 binary bytes", {{"ShredCount", REG_BINARY, Dword(5)}}, {3, false, true, true}},
      {"count of 25", {{"ShredCount", REG_DWORD, Dword(25)}}, {25, false, true, true}},
      {"count of -1", {{"ShredCount", REG_DWORD, Dword(0xFFFFFFFF)}}, {-1, false, true, true}},
      {"count in 2 bytes", {{"ShredCount", REG_DWORD, std::string("\x05\x00", 2)}}, {3, false, true, true}},
      {"indicator 2, others 0",
       {{"ShowIndicator", REG_DWORD, Dword(2)}, {"InsertContext", REG_DWORD, Dword(0)},
        {"insertsendto", REG_DWORD, Dword(0)}},
       {3, true, false, false}},
      {"booleans as text", {{"InsertContext", REG_SZ, std::string("0", 2)}}, {3, false, true, true}},
      {"each on its own",
       {{"ShredCount", REG_DWORD, Dword(7)}, {"ShowIndicator", REG_SZ, std::string("1", 2)},
        {"InsertSendTo", REG_DWORD, Dword(0)}},
       {7, false, true, false}},
  };
  for (const Case& c : cases) {
    // Each case starts from no key, so the previous case's values cannot leak in.
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
    Store(c.stored);
    EXPECT_EQ(ReadEditorOptions(), c.expected) << c.what;
  }
}

TEST_F(SettingsTest, FirstEditorReadCreatesTheEmptyKey) {
  // Starts true, so the assertion proves Contents cleared it.
  bool exists = true;
  Contents(&exists);
  ASSERT_FALSE(exists);
  LONG opened = -1;
  // The first read creates the key but stores no value, and reports ERROR_SUCCESS through the out
  // parameter.
  EXPECT_EQ(ReadEditorOptions(&opened), kEditorDefaults);
  EXPECT_EQ(opened, ERROR_SUCCESS);
  EXPECT_TRUE(Contents(&exists).empty());
  EXPECT_TRUE(exists);
}

TEST_F(SettingsTest, EditorsWithoutFullAccessShowTheDefaults) {
  Store({{"ShredCount", REG_DWORD, Dword(7)}, {"ShowIndicator", REG_DWORD, Dword(1)}});
  // One rule denies opening a parent key written with different case; the other denies writing
  // anywhere under HKCU. Either way the stored 7 and 1 are ignored, and the read reports
  // ERROR_ACCESS_DENIED.
  for (const char* rule : {"deny-open HKCU\\Software\\vantrel", "deny-write HKCU"}) {
    ASSERT_TRUE(platform::SetRegistryFaults(rule));
    LONG opened = ERROR_SUCCESS;
    EXPECT_EQ(ReadEditorOptions(&opened), kEditorDefaults) << rule;
    EXPECT_EQ(opened, ERROR_ACCESS_DENIED) << rule;
  }
}

// Records each switch with what the key held when it ran.
struct Recorder {
  // One switch call: which switch ran, the state asked for, and the names of the values the key
  // held at that moment.
  struct Call {
    std::string which;
    bool on;
    std::vector<std::string> stored;
  };
  std::vector<Call> calls;
  std::string fail;  // the switch that fails

  // Switch functions that record into this Recorder, which must outlive them because they capture
  // `this`. The switch named by `fail` sets the error text and returns false; every other one
  // returns true.
  IntegrationSwitches Switches() {
    auto record = [this](const char* which) {
      return [this, which](bool on, std::string* error) {
        bool exists = false;
        std::vector<std::string> stored;
        // Snapshots the key as it is when the switch runs, so a test can see which values were
        // stored before it.
        for (const Stored& value : Contents(&exists)) stored.emplace_back(value.name);
        calls.push_back({which, on, stored});
        if (fail == which) {
          *error = "Error creating system registry entry";
          return false;
        }
        return true;
      };
    };
    // The context switch first, then the sendto switch.
    return {record("context"), record("sendto")};
  }
};

TEST_F(SettingsTest, EditorWriteStoresAllFourAndSwitchesInOrder) {
  Recorder recorder;
  std::string error;
  ASSERT_EQ(WriteEditorOptions({25, true, false, true}, &error, recorder.Switches()), EditorWriteResult::kWritten);

  // The context switch runs after InsertContext is stored and before InsertSendTo, with the third
  // field (false). The sendto switch runs after all four values are stored, with the fourth field
  // (true).
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[0].which, "context");
  EXPECT_FALSE(recorder.calls[0].on);
  EXPECT_EQ(recorder.calls[0].stored, (std::vector<std::string>{"ShredCount", "ShowIndicator", "InsertContext"}));
  EXPECT_EQ(recorder.calls[1].which, "sendto");
  EXPECT_TRUE(recorder.calls[1].on);
  EXPECT_EQ(recorder.calls[1].stored.size(), 4u);

  std::vector<Stored> stored = Contents();
  ASSERT_EQ(Names(stored), (std::vector<std::string>{"ShredCount", "ShowIndicator", "InsertContext", "InsertSendTo"}));
  // True is stored as 1 and false as 0, so {25, true, false, true} becomes 25, 1, 0, 1, each a
  // REG_DWORD.
  std::string expected[] = {Dword(25), Dword(1), Dword(0), Dword(1)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(stored[i].type, REG_DWORD) << stored[i].name;
    EXPECT_EQ(stored[i].bytes, expected[i]) << stored[i].name;
  }
}

TEST_F(SettingsTest, EditorWriteSkipsAValueThatCannotBeWritten) {
  Store({{"ShowIndicator", REG_DWORD, Dword(0)}});
  // Only setting ShowIndicator fails. The other three values and both switches still go through,
  // the result stays kWritten, and a null error pointer is accepted.
  ASSERT_TRUE(platform::SetRegistryFaults(std::string("fail-set HKCU\\") + kSettingsKey + "|ShowIndicator"));
  Recorder recorder;
  EXPECT_EQ(WriteEditorOptions({4, true, true, false}, nullptr, recorder.Switches()), EditorWriteResult::kWritten);
  EXPECT_EQ(recorder.calls.size(), 2u);
  platform::SetRegistryFaults("");
  // ShowIndicator keeps its old 0, so the second field reads false, while 4 and the last two
  // fields were written.
  EXPECT_EQ(ReadEditorOptions(), (Options{4, false, true, false}));
}

TEST_F(SettingsTest, EditorWriteWithoutTheKeyChangesNothing) {
  struct Case {
    const char* rule;
    bool key_exists;
  } cases[] = {
      {"deny-open HKCU\\SOFTWARE\\vantrel", false},  // neither readable nor creatable
      {"deny-write HKCU\\SOFTWARE", true},            // there, but not for full access
  };
  for (const Case& c : cases) {
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
    // An existing key holds ShredCount 2, so the test can see that it survives untouched.
    if (c.key_exists) Store({{"ShredCount", REG_DWORD, Dword(2)}});
    ASSERT_TRUE(platform::SetRegistryFaults(c.rule));
    Recorder recorder;
    std::string error;
    // Neither case can open the key with full access. The write returns kKeyNotOpened before any
    // value is set or switch runs, with the access-denied message in `error`.
    EXPECT_EQ(WriteEditorOptions({5, true, true, true}, &error, recorder.Switches()), EditorWriteResult::kKeyNotOpened)
        << c.rule;
    EXPECT_NE(error.find("Access is denied"), std::string::npos) << error;
    EXPECT_TRUE(recorder.calls.empty()) << c.rule;
    platform::SetRegistryFaults("");
    // Once the faults are lifted, a missing key is still missing and an existing one still holds
    // only its 2.
    bool exists = false;
    std::vector<Stored> stored = Contents(&exists);
    EXPECT_EQ(exists, c.key_exists) << c.rule;
    EXPECT_EQ(Names(stored), c.key_exists ? std::vector<std::string>{"ShredCount"} : std::vector<std::string>{});
    if (c.key_exists) {
      EXPECT_EQ(stored[0].bytes, Dword(2));
    }
  }
}

TEST_F(SettingsTest, FailingSwitchEndsTheWrite) {
  Recorder recorder;
  recorder.fail = "context";
  std::string error;
  // The failing context switch stops the write: its text becomes the error, the sendto switch
  // never runs, and InsertSendTo is never stored.
  EXPECT_EQ(WriteEditorOptions({3, false, true, true}, &error, recorder.Switches()), EditorWriteResult::kSwitchFailed);
  EXPECT_EQ(error, "Error creating system registry entry");
  EXPECT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(Names(Contents()), (std::vector<std::string>{"ShredCount", "ShowIndicator", "InsertContext"}));
}

TEST_F(SettingsTest, ShredRunReadWritesBackWhatIsMissingAndThePeekNothing) {
  // The run's defaults are 1 pass and progress on. A text count counts as missing and is replaced
  // in place by a DWORD; 0 and 25 are kept as stored. ShowIndicator 2 means progress on, and a
  // missing count is appended after the existing values.
  struct Case {
    const char* what;
    std::vector<Stored> stored;
    LONG passes;
    bool progress;
    std::vector<std::string> after;  // the values afterwards, in order
  } cases[] = {
      {"fresh profile", {}, 1, true, {"ShredCount", "ShowIndicator"}},
      {"count as text", {{"ShredCount", REG_SZ, std::string("5", 2)}}, 1, true, {"ShredCount", "ShowIndicator"}},
      {"count of 25, indicator 0",
       {{"ShredCount", REG_DWORD, Dword(25)}, {"ShowIndicator", REG_DWORD, Dword(0)}},
       25, false, {"ShredCount", "ShowIndicator"}},
      {"count of 0", {{"ShredCount", REG_DWORD, Dword(0)}}, 0, true, {"ShredCount", "ShowIndicator"}},
      {"indicator 2, count missing",
       {{"ShowIndicator", REG_DWORD, Dword(2)}}, 1, true, {"ShowIndicator", "ShredCount"}},
  };
  for (const Case& c : cases) {
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
    Store(c.stored);
    // The peek finds what the run would, and leaves every value as it was.
    const ShredRunSettings peeked = PeekShredRunSettings();
    EXPECT_EQ(peeked.pass_count, c.passes) << c.what;
    EXPECT_EQ(peeked.show_progress, c.progress) << c.what;
    std::vector<Stored> kept = Contents();
    ASSERT_EQ(kept.size(), c.stored.size()) << c.what;
    for (size_t i = 0; i < kept.size(); ++i) {
      // Joining name, type and bytes into one string compares the whole value in a single check.
      EXPECT_EQ(kept[i].name + std::to_string(kept[i].type) + kept[i].bytes,
                c.stored[i].name + std::to_string(c.stored[i].type) + c.stored[i].bytes)
          << c.what;
    }
    ShredRunSettings settings;
    // Unlike the peek, the run's read writes back each missing value.
    ASSERT_EQ(ReadShredRunSettings(&settings), ERROR_SUCCESS) << c.what;
    EXPECT_EQ(settings.pass_count, c.passes) << c.what;
    EXPECT_EQ(settings.show_progress, c.progress) << c.what;
    std::vector<Stored> stored = Contents();
    EXPECT_EQ(Names(stored), c.after) << c.what;
    for (const Stored& value : stored) {
      EXPECT_EQ(value.type, REG_DWORD) << c.what << ": " << value.name;  // a text count was replaced
    }
  }
  // Without the key the peek gives the run's defaults and makes no key.
  RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
  const ShredRunSettings peeked = PeekShredRunSettings();
  EXPECT_EQ(peeked.pass_count, 1);
  EXPECT_TRUE(peeked.show_progress);
  bool exists = true;
  Contents(&exists);
  EXPECT_FALSE(exists);
}

TEST_F(SettingsTest, AfterTheFirstShredRunTheEditorsShowItsDefaults) {
  EXPECT_EQ(ReadEditorOptions(), (Options{3, false, true, true}));
  ShredRunSettings settings;
  ASSERT_EQ(ReadShredRunSettings(&settings), ERROR_SUCCESS);
  // Before any run the editors show their own defaults. The run then stores count 1 and a
  // ShowIndicator the editors read as true, while the two integration values, still absent, keep
  // the editors' defaults.
  EXPECT_EQ(ReadEditorOptions(), (Options{1, true, true, true}));
}

TEST_F(SettingsTest, ShredRunStopsWhenItsDefaultsCannotBeStored) {
  // Denying the open of a parent key also blocks the settings key beneath it, so the defaults
  // cannot be stored and the run fails.
  ASSERT_TRUE(platform::SetRegistryFaults("deny-open HKCU\\Software\\vantrel\\Tunewright"));
  ShredRunSettings settings;
  EXPECT_EQ(ReadShredRunSettings(&settings), ERROR_ACCESS_DENIED);

  // A key that opens but will not take the write-back.
  platform::SetRegistryFaults("");
  // Only the count is stored, so the run must write ShowIndicator back, and that one set is made
  // to fail.
  Store({{"ShredCount", REG_DWORD, Dword(4)}});
  ASSERT_TRUE(platform::SetRegistryFaults(std::string("fail-set HKCU\\") + kSettingsKey + "|ShowIndicator"));
  EXPECT_EQ(ReadShredRunSettings(&settings), ERROR_ACCESS_DENIED);

  // With both values stored nothing needs writing.
  platform::SetRegistryFaults("");
  // Store adds to the key, which now holds count 4 and ShowIndicator 0. With nothing to write
  // back, a rule that fails every set there does not matter.
  Store({{"ShowIndicator", REG_DWORD, Dword(0)}});
  ASSERT_TRUE(platform::SetRegistryFaults(std::string("fail-set HKCU\\") + kSettingsKey));
  ASSERT_EQ(ReadShredRunSettings(&settings), ERROR_SUCCESS);
  EXPECT_EQ(settings.pass_count, 4);
  EXPECT_FALSE(settings.show_progress);
}

TEST(SettingsTextTest, SliderAndStatusLine) {
  struct Case {
    LONG stored;
    LONG slider;
  } cases[] = {{25, 10}, {0, 1}, {-3, 1}, {1, 1}, {7, 7}, {10, 10}};
  // SliderPosition clamps into 1..10: 25 gives 10, 0 and -3 give 1, and values inside the range
  // stay as they are.
  for (const Case& c : cases) EXPECT_EQ(SliderPosition(c.stored), c.slider) << c.stored;
  EXPECT_EQ(PassCountStatusLine(3), "The files will be overwritten for 3 time(s)");
  EXPECT_EQ(PassCountStatusLine(25), "The files will be overwritten for 25 time(s)");
}

}  // namespace
}  // namespace emberbox::settings
