/*
 * Checks SystemdWord's quoting against a table of words, then drives on, off and ReadAutoEmpty
 * against a temporary machine. The fixture points XDG_CONFIG_HOME and XDG_RUNTIME_DIR into that
 * machine and restores the previous environment afterwards. With no user manager running,
 * TurnAutoEmptyOn finishes without calling systemctl. Each test starts with an empty unit folder.
 */
#include "desktop/auto_empty.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <gtest/gtest.h>

#include "desktop/user_places.h"
#include "settings/auto_empty_record.h"
#include "testing/temp_machine.h"

namespace emberbox::desktop {
namespace {

using testing::HostExists;
using testing::ReadHostFile;
using testing::WriteHostFile;

TEST(SystemdWordTest, QuotesWhatAUnitWouldReadOtherwise) {
  const struct {
    const char* word;
    bool command;
    const char* want;  // null: refused
  } cases[] = {
      {"/usr/bin/emberbox", true, "/usr/bin/emberbox"},
      {"/home/ada/my bins/emberbox", true, "\"/home/ada/my bins/emberbox\""},
      {"/opt/\"q\"\\b", true, "\"/opt/\\\"q\\\"\\\\b\""},
      {"/opt/100%/$HOME", true, "\"/opt/100%%/$$HOME\""},
      {"EMBERBOX_HOME=/opt/100%/$HOME", false, "\"EMBERBOX_HOME=/opt/100%%/$HOME\""},
      {"/opt/caf\xC3\xA9", true, "/opt/caf\xC3\xA9"},
      {"", true, "\"\""},
      {"/opt/a\nb", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    std::string quoted;
    ASSERT_EQ(SystemdWord(c.word, c.command, &quoted), c.want != nullptr);
    if (c.want) {
      EXPECT_EQ(quoted, c.want);
    }
  }
}

class AutoEmptyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Set("XDG_CONFIG_HOME", machine_.root() + "/config");
    Set("XDG_RUNTIME_DIR", machine_.root() + "/runtime");  // no manager runs there
    units_ = UserAutoEmptyUnits();
    testing::MakeHostFolders(Folder());
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value.second) setenv(name.c_str(), value.first.c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  void Set(const std::string& name, const std::string& value) {
    const char* before = std::getenv(name.c_str());
    // Both the previous value and whether the variable was set at all are kept. TearDown can then
    // unset a variable that was absent, instead of setting it to "".
    saved_.emplace_back(name, std::pair{before ? before : "", before != nullptr});
    setenv(name.c_str(), value.c_str(), 1);
  }
  bool On(int days, std::string* error = nullptr) {
    std::vector<std::string> said;
    std::string ignored;
    return TurnAutoEmptyOn(units_, days, &said, error ? error : &ignored);
  }
  bool Off() {
    std::vector<std::string> said;
    std::string error;
    return TurnAutoEmptyOff(units_, &said, &error);
  }
  std::string Folder() const { return machine_.root() + "/config/systemd/user"; }

  testing::TempMachine machine_;
  std::vector<std::pair<std::string, std::pair<std::string, bool>>> saved_;
  AutoEmptyUnits units_;
};

TEST_F(AutoEmptyTest, OnWritesEnabledUnitsThatRunThisProgramAndOffRemovesExactlyThem) {
  // The user's own unit beside ours stays through on and off.
  WriteHostFile(Folder() + "/backup.service", "[Service]\nExecStart=/bin/true\n");
  EXPECT_EQ(ReadAutoEmpty(units_).kind, AutoEmptyState::Kind::kOff);

  ASSERT_TRUE(On(30));
  const std::string service = ReadHostFile(units_.service);
  // The program is expected unquoted, which holds only while ThisProgram's path has no character
  // that SystemdWord quotes.
  EXPECT_NE(service.find("ExecStart=" + ThisProgram() + " empty --older-than 30 --yes --no-progress\n"),
            std::string::npos) << service;
  // This needs EMBERBOX_HOME to be set in the test's environment. AutoEmptyEnvironment copies it
  // into the service.
  EXPECT_NE(service.find("Environment=EMBERBOX_HOME=" + std::string(std::getenv("EMBERBOX_HOME")) + "\n"),
            std::string::npos) << service;
  const std::string timer = ReadHostFile(units_.timer);
  for (const char* line : {"OnCalendar=daily\n", "Persistent=true\n", "WantedBy=timers.target\n"}) {
    EXPECT_NE(timer.find(line), std::string::npos) << line;
  }
  char target[4096] = "";
  ASSERT_GT(readlink(units_.wants.c_str(), target, sizeof target - 1), 0);
  // The link holds the timer's absolute path, the string that IsOurLink compares first.
  EXPECT_EQ(std::string(target), units_.timer);
  AutoEmptyState state = ReadAutoEmpty(units_);
  EXPECT_EQ(state.kind, AutoEmptyState::Kind::kOn);
  EXPECT_EQ(state.days, 30);
  EXPECT_EQ(state.program, ThisProgram());
  EXPECT_EQ(state.detail, "");
  EXPECT_EQ(settings::ReadAutoEmptyDays(), 30);

  // Again with other days: the same units, rewritten.
  ASSERT_TRUE(On(7));
  EXPECT_EQ(ReadAutoEmpty(units_).days, 7);
  EXPECT_EQ(settings::ReadAutoEmptyDays(), 7);

  ASSERT_TRUE(Off());
  for (const std::string& path : {units_.service, units_.timer, units_.wants}) EXPECT_FALSE(Exists(path)) << path;
  EXPECT_TRUE(HostExists(Folder() + "/backup.service"));
  // Off removes the link but leaves its folder in place.
  EXPECT_TRUE(HostExists(Folder() + "/timers.target.wants"));
  EXPECT_EQ(ReadAutoEmpty(units_).kind, AutoEmptyState::Kind::kOff);
  EXPECT_EQ(settings::ReadAutoEmptyDays(), 0);
  // With nothing left to remove, off still succeeds and records 0 days.
  EXPECT_TRUE(Off());  // off when off: nothing to do
}

TEST_F(AutoEmptyTest, AUnitOfTheNameThatIsNotOursIsLeftAlone) {
  const std::string own = "[Service]\nExecStart=/usr/local/bin/my-cleaner\n";
  WriteHostFile(units_.service, own);
  EXPECT_EQ(ReadAutoEmpty(units_).kind, AutoEmptyState::Kind::kForeign);
  std::string error;
  EXPECT_FALSE(On(30, &error));
  EXPECT_NE(error.find("not emberbox's own"), std::string::npos) << error;
  // A refusal happens before anything is written, so no timer appears beside the foreign service.
  EXPECT_FALSE(Exists(units_.timer));
  EXPECT_TRUE(Off());
  EXPECT_EQ(ReadHostFile(units_.service), own);
  // Off also leaves a foreign service untouched, but still records 0 days.
  EXPECT_EQ(settings::ReadAutoEmptyDays(), 0);
}

TEST_F(AutoEmptyTest, WhatIsMissingOrChangedIsToldAndOnPutsItRight) {
  ASSERT_TRUE(On(30));
  // With only the link gone, the units are still marked, so the state is kIncomplete rather than
  // kOff.
  unlink(units_.wants.c_str());  // disabled by hand
  AutoEmptyState state = ReadAutoEmpty(units_);
  EXPECT_EQ(state.kind, AutoEmptyState::Kind::kIncomplete);
  EXPECT_NE(state.detail.find(units_.wants + " is missing"), std::string::npos) << state.detail;
  RecordAutoEmpty(state);
  EXPECT_EQ(settings::ReadAutoEmptyDays(), 0);  // the windows show what runs

  ASSERT_TRUE(On(30));
  // Another emberbox (an older install) wrote the service.
  std::string service = ReadHostFile(units_.service);
  // 10 is the length of "ExecStart=", so the replacement starts exactly at the program path.
  service.replace(service.find("ExecStart=") + 10, ThisProgram().size(), "/opt/old/emberbox");
  WriteHostFile(units_.service, service);
  state = ReadAutoEmpty(units_);
  EXPECT_EQ(state.kind, AutoEmptyState::Kind::kOn);
  EXPECT_EQ(state.program, "/opt/old/emberbox");
  EXPECT_EQ(state.detail, "it runs /opt/old/emberbox, not this emberbox");

  // The service carries the mark but has no words after ExecStart=, so it reads as kBroken. On
  // still rewrites it, since only foreign units are refused.
  WriteHostFile(units_.service, std::string(kAutoEmptyMark) + "\n[Service]\nExecStart=\n");
  EXPECT_EQ(ReadAutoEmpty(units_).kind, AutoEmptyState::Kind::kBroken);
  ASSERT_TRUE(On(30));
  state = ReadAutoEmpty(units_);
  EXPECT_EQ(state.kind, AutoEmptyState::Kind::kOn);
  EXPECT_EQ(state.detail, "");
}

}  // namespace
}  // namespace emberbox::desktop
