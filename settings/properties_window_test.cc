// The properties window driven as a person drives it, under the scripted backend: what its options
// page shows, and what OK, Apply and Cancel leave in the settings and in the two shell integrations.
#include "settings/properties_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/com/com.h"
#include "platform/com/com_object.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell_desktop.h"
#include "platform/shell/shell_folders.h"
#include "settings/auto_empty_record.h"
#include "settings/settings.h"
#include "store/class_ids.h"
#include "testing/scripted_ui.h"
#include "testing/temp_machine.h"

namespace emberbox::settings {
namespace {

using platform::ui::Form;
using platform::ui::mrCancel;
using platform::ui::mrOk;

constexpr const char* kLink = "SendTo/Emberbox.lnk";

// A machine whose bin is on the desktop and whose user has a Send To folder, as after registration
// with both integrations off.
class PropertiesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    testing::MakeHostFolders(machine_.Host('C', "SendTo"));
    ASSERT_TRUE(platform::CreateRegKey(HKEY_CURRENT_USER, platform::kShellFoldersKey, "SendTo", "C:\\SendTo"));
    ASSERT_TRUE(platform::CreateRegKey(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kEmberboxFolderClsid, "", "Emberbox"));
    ASSERT_TRUE(platform::CreateRegKey(HKEY_LOCAL_MACHINE,
                                       std::string(platform::kDesktopNamespaceKey) + "\\" + kEmberboxFolderClsid, "",
                                       "Emberbox"));
  }
  void TearDown() override {
    platform::SetRegistryFaults("");
    CoUninitialize();
  }

  static void Store(const Options& options) { ASSERT_EQ(WriteEditorOptions(options, nullptr, {}), EditorWriteResult::kWritten); }
  static bool MenuHandlerOn() {
    return platform::ReadStringValue(HKEY_CLASSES_ROOT, std::string("*\\ShellEx\\ContextMenuHandlers\\") +
                                                            kShredFileMenuClsid) == kShredFileMenuClsid;
  }
  bool LinkThere() { return testing::HostExists(machine_.Host('C', kLink)); }
  // The options page of a new window, shown and handed to `person`.
  int Show(std::function<void(Form&)> person) {
    ui_->AnswerForm(std::move(person));
    return ShowEmberboxProps(nullptr);
  }

  testing::TempMachine machine_;
  testing::ScriptedUi ui_;
};

TEST_F(PropertiesWindowTest, OpensOnTheOptionsAsStoredWithApplyDisabled) {
  struct Case {
    const char* what;
    bool store;
    Options stored;
    int slider;
    const char* status_count;
    Options shown;
    LONG auto_empty_days;  // recorded by 'emberbox autoempty'
    const char* auto_empty_line;
  } cases[] = {
      {"no settings key", false, {}, 3, "3", kEditorDefaults, 0, "Empties itself: off ('emberbox autoempty on DAYS' switches it on)"},
      {"a count of 25", true, {25, true, false, false}, 10, "25", {10, true, false, false}, 30,
       "Empties itself: every day, what has been in the bin longer than 30 days is shredded"},
      {"a count of 0", true, {0, false, true, false}, 1, "0", {1, false, true, false}, 0, "Empties itself: off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegDeleteKeyA(HKEY_CURRENT_USER, "SOFTWARE\\vantrel\\Tunewright\\Emberbox");
    if (c.store) Store(c.stored);
    ASSERT_EQ(WriteAutoEmptyDays(c.auto_empty_days), ERROR_SUCCESS);
    const int result = Show([&](Form& form) {
      auto& window = static_cast<TFMProps&>(form);
      EXPECT_EQ(window.caption(), "Properties: Emberbox");
      EXPECT_FALSE(window.TSGeneral.visible());
      EXPECT_TRUE(window.IsActivePage(window.TSEmberbox));
      EXPECT_FALSE(window.BApply.enabled());
      EXPECT_EQ(window.TBar.position(), c.slider);
      EXPECT_EQ(window.LTimes.caption(), std::string("The files will be overwritten for ") + c.status_count + " time(s)");
      EXPECT_EQ(window.CBShow.checked(), c.shown.show_indicator);
      EXPECT_EQ(window.CBContext.checked(), c.shown.insert_context);
      EXPECT_EQ(window.CBSendTo.checked(), c.shown.insert_send_to);
      EXPECT_EQ(window["LAutoEmpty"].caption().rfind(c.auto_empty_line, 0), 0u) << window["LAutoEmpty"].caption();
      window.TBar.Slide(window.TBar.position());  // the slider speaks: the line follows it
      EXPECT_EQ(window.LTimes.caption(), PassCountStatusLine(c.slider));
      EXPECT_TRUE(window.BApply.enabled());
    });
    EXPECT_EQ(result, mrCancel);
    // Cancel wrote nothing, and switched nothing.
    Options now = ReadEditorOptions();
    EXPECT_EQ(now, c.store ? c.stored : kEditorDefaults);
    EXPECT_FALSE(MenuHandlerOn());
    EXPECT_FALSE(LinkThere());
  }
}

// Each check box, ticked off or on and applied: all four options are written and both switches follow
// the boxes; Cancel afterwards keeps what Apply did.
TEST_F(PropertiesWindowTest, ApplyWritesAllFourAndSwitchesAsTheBoxesSay) {
  struct Case {
    const char* box;
    Options expected;
  } cases[] = {
      {"CBShow", {7, true, false, false}},
      {"CBContext", {7, false, true, false}},
      {"CBSendTo", {7, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    Store({3, false, false, false});
    const int result = Show([&](Form& form) {
      auto& window = static_cast<TFMProps&>(form);
      window.TBar.Slide(7);
      window[c.box].SetChecked(true);
      window[c.box].Click();
      window.BApply.Click();
      EXPECT_FALSE(window.BApply.enabled());
      EXPECT_EQ(ReadEditorOptions(), c.expected);
      window.CBShow.SetChecked(!window.CBShow.checked());
      window.CBShow.Click();
      EXPECT_TRUE(window.BApply.enabled());
      window.BCancel.Click();
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(ReadEditorOptions(), c.expected);
    EXPECT_EQ(MenuHandlerOn(), c.expected.insert_context);
    EXPECT_EQ(LinkThere(), c.expected.insert_send_to);
  }
}

TEST_F(PropertiesWindowTest, OkWritesAndSwitchesEvenWithoutAChange) {
  Store({25, false, true, true});
  EXPECT_EQ(Show([](Form& form) { static_cast<TFMProps&>(form).BOk.Click(); }), mrOk);
  EXPECT_EQ(ReadEditorOptions(), (Options{10, false, true, true}));
  EXPECT_TRUE(MenuHandlerOn());
  EXPECT_TRUE(LinkThere());
  // Unticked and closed with OK: both integrations are taken away again.
  EXPECT_EQ(Show([](Form& form) {
    auto& window = static_cast<TFMProps&>(form);
    for (platform::ui::Control* box : {&window.CBContext, &window.CBSendTo}) {
      box->SetChecked(false);
      box->Click();
    }
    window.BOk.Click();
  }), mrOk);
  EXPECT_FALSE(MenuHandlerOn());
  EXPECT_FALSE(LinkThere());
}

TEST_F(PropertiesWindowTest, AFailedSwitchIsToldAndEndsTheApply) {
  Store({3, false, false, false});
  ASSERT_TRUE(platform::SetRegistryFaults("deny-write HKCR\\*"));
  Show([](Form& form) {
    auto& window = static_cast<TFMProps&>(form);
    window.TBar.Slide(5);
    for (platform::ui::Control* box : {&window.CBContext, &window.CBSendTo}) {
      box->SetChecked(true);
      box->Click();
    }
    window.BApply.Click();
  });
  const auto messages = ui_->Events("message");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Error creating system registry entry");
  // What came before the switch is written; InsertSendTo and its shortcut are not.
  EXPECT_EQ(ReadEditorOptions(), (Options{5, false, true, false}));
  EXPECT_FALSE(LinkThere());
}

TEST_F(PropertiesWindowTest, TheItemPageChangesNoOption) {
  Store({4, true, false, false});
  for (const char* button : {"BApply", "BOk"}) {
    SCOPED_TRACE(button);
    TFMProps window;
    window.TSEmberbox.SetVisible(false);
    window.SetActivePage(window.TSGeneral);
    window.BApply.SetEnabled(true);  // as if enabled: its click still does nothing here
    ui_->AnswerForm([&](Form&) {
      window[button].Click();
      if (window.result() == platform::ui::mrNone) window.BOk.Click();
    });
    EXPECT_EQ(window.ShowModal(), mrOk);
    EXPECT_EQ(ReadEditorOptions(), (Options{4, true, false, false}));
    EXPECT_FALSE(MenuHandlerOn());
    EXPECT_FALSE(LinkThere());
  }
}

}  // namespace
}  // namespace emberbox::settings
