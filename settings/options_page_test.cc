// The bin icon's property page as the shell meets it: the registered library, loaded through the
// registry, asked for its property-sheet handler, whose page is shown in a sheet run by the scripted
// backend. What the page shows, what its trackbar and check boxes do, and what Apply and Cancel leave in
// the settings and the two shell integrations.
#include "settings/options_page.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/com_object.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell_folders.h"
#include "platform/ui/property_sheet.h"
#include "settings/auto_empty_record.h"
#include "settings/integration_switches.h"
#include "settings/settings.h"
#include "store/class_ids.h"
#include "testing/scripted_ui.h"
#include "testing/temp_machine.h"

namespace emberbox::settings {
namespace {

using platform::ui::Control;
using platform::ui::Form;

BOOL AddPage(HPROPSHEETPAGE page, LPARAM pages) {
  reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(pages)->push_back(page);
  return TRUE;
}
BOOL RefusePage(HPROPSHEETPAGE page, LPARAM offered) {
  if (page) ++*reinterpret_cast<int*>(offered);
  return FALSE;
}

// A registered library (both integrations on, as registration leaves them) on a fresh machine.
class OptionsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::MakeHostFolders(machine_.Host('C', "SendTo"));
    ASSERT_TRUE(platform::CreateRegKey(HKEY_CURRENT_USER, platform::kShellFoldersKey, "SendTo", "C:\\SendTo"));
    CoInitialize(nullptr);
    module_ = dlopen(EMBERBOX_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
    auto registration = reinterpret_cast<HRESULT (*)()>(dlsym(module_, "DllRegisterServer"));
    ASSERT_EQ(registration(), S_OK);
    ASSERT_TRUE(MenuHandlerOn() && LinkThere());
  }
  void TearDown() override {
    platform::SetRegistryFaults("");
    CoFreeUnusedLibraries();
    if (module_) dlclose(module_);
    CoUninitialize();
  }

  static IShellPropSheetExt* Handler() {
    IShellPropSheetExt* handler = nullptr;
    const CLSID id = platform::GuidFromString(kEmberboxPropClsid).value_or(GUID_NULL);
    EXPECT_EQ(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IShellPropSheetExt,
                               reinterpret_cast<void**>(&handler)),
              S_OK);
    return handler;
  }

  // A sheet of the pages of `handlers` handler objects, run by `person`; PropertySheetA's answer.
  INT_PTR ShowSheet(int handlers, std::function<void(Form&)> person) {
    std::vector<HPROPSHEETPAGE> pages;
    std::vector<IShellPropSheetExt*> made;
    for (int i = 0; i < handlers; ++i) {
      made.push_back(Handler());
      if (!made.back()) return -2;
      EXPECT_EQ(made.back()->AddPages(AddPage, reinterpret_cast<LPARAM>(&pages)), S_OK);
    }
    EXPECT_EQ(pages.size(), static_cast<size_t>(handlers));
    PROPSHEETHEADERA header{sizeof(PROPSHEETHEADERA), PSH_PROPTITLE, nullptr, nullptr, nullptr, "Emberbox",
                            static_cast<UINT>(pages.size()), 0, pages.data()};
    ui_->AnswerForm(std::move(person));
    const INT_PTR result = PropertySheetA(&header);
    for (IShellPropSheetExt* handler : made) handler->Release();
    return result;
  }

  static bool MenuHandlerOn() {
    return platform::ReadStringValue(HKEY_CLASSES_ROOT, std::string("Folder\\ShellEx\\ContextMenuHandlers\\") +
                                                            kShredFileMenuClsid) == kShredFileMenuClsid;
  }
  bool LinkThere() { return testing::HostExists(machine_.Host('C', "SendTo/Emberbox.lnk")); }
  static void Store(const Options& options) {
    ASSERT_EQ(WriteEditorOptions(options, nullptr, {}), EditorWriteResult::kWritten);
  }
  static void SwitchAll(bool on) {
    std::string error;
    ASSERT_TRUE(SwitchFileMenuHandler(on, &error) && SwitchSendToShortcut(on, &error)) << error;
  }
  static void Toggle(Control& box) {
    box.SetChecked(!box.checked());
    box.Click();
  }

  testing::TempMachine machine_;
  testing::ScriptedUi ui_;
  void* module_ = nullptr;
};

TEST_F(OptionsPageTest, OpensOnTheStoredOptionsWithTheTrackbarWithinItsRange) {
  struct Case {
    LONG stored;
    int position;
    LONG auto_empty_days;  // recorded by 'emberbox autoempty'
    const char* auto_empty_line;
  } cases[] = {{25, 10, 0, "Empties itself: off"},
               {0, 1, 14, "Empties itself: every day, what has been in the bin longer than 14 days is shredded"},
               {7, 7, 0, "Empties itself: off"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Store({c.stored, true, false, true});
    ASSERT_EQ(WriteAutoEmptyDays(c.auto_empty_days), ERROR_SUCCESS);
    ShowSheet(1, [&](Form& sheet) {
      EXPECT_EQ(sheet.caption(), "Emberbox Properties");
      EXPECT_EQ(sheet["Page1"].caption(), "General");
      Control& trackbar = sheet["Trackbar1002"];
      EXPECT_EQ(trackbar.min(), 1);
      EXPECT_EQ(trackbar.max(), 10);
      EXPECT_EQ(trackbar.position(), c.position);
      EXPECT_EQ(sheet["Label1003"].caption(), PassCountStatusLine(c.stored));
      EXPECT_TRUE(sheet["Check1004"].checked());
      EXPECT_FALSE(sheet["Check1050"].checked());
      EXPECT_TRUE(sheet["Check1051"].checked());
      EXPECT_EQ(sheet["Label1060"].caption().rfind(c.auto_empty_line, 0), 0u) << sheet["Label1060"].caption();
      EXPECT_FALSE(sheet["BApply"].enabled());
      // The trackbar's next notification brings the line to its position; a stored count outside the
      // range thereby marks the page changed.
      trackbar.Slide(c.position);
      EXPECT_EQ(sheet["Label1003"].caption(), PassCountStatusLine(c.position));
      EXPECT_EQ(sheet["BApply"].enabled(), c.position != c.stored);
      sheet["BCancel"].Click();
    });
    EXPECT_EQ(ReadEditorOptions(), (Options{c.stored, true, false, true}));  // Cancel wrote nothing
  }
}

// Each check box, clicked and applied: all four options are written, both switches follow the boxes;
// Cancel after Apply keeps what Apply did.
TEST_F(OptionsPageTest, ApplyWritesAllFourAndSwitchesAsTheBoxesSay) {
  struct Case {
    const char* box;
    Options expected;
  } cases[] = {
      {"Check1004", {4, true, true, true}},
      {"Check1050", {4, false, false, true}},
      {"Check1051", {4, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    Store(kEditorDefaults);
    SwitchAll(true);
    const INT_PTR result = ShowSheet(1, [&](Form& sheet) {
      sheet["Trackbar1002"].Slide(4);
      Toggle(sheet[c.box]);
      EXPECT_TRUE(sheet["BApply"].enabled());
      sheet["BApply"].Click();
      EXPECT_FALSE(sheet["BApply"].enabled());
      Toggle(sheet["Check1004"]);
      sheet["Trackbar1002"].Slide(9);
      sheet["BCancel"].Click();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadEditorOptions(), c.expected);
    EXPECT_EQ(MenuHandlerOn(), c.expected.insert_context);
    EXPECT_EQ(LinkThere(), c.expected.insert_send_to);
  }
}

TEST_F(OptionsPageTest, CancelChangesNothingAndOkWritesEvenWithoutAChange) {
  Store({5, false, true, true});
  EXPECT_EQ(ShowSheet(1, [](Form& sheet) {
    sheet["Trackbar1002"].Slide(2);
    Toggle(sheet["Check1050"]);
    Toggle(sheet["Check1051"]);
    sheet["BCancel"].Click();
  }), 0);
  EXPECT_EQ(ReadEditorOptions(), (Options{5, false, true, true}));
  EXPECT_TRUE(MenuHandlerOn());
  EXPECT_TRUE(LinkThere());

  // Clicking a box twice leaves it as it was, yet OK writes every value and runs both switches.
  RegDeleteKeyA(HKEY_CURRENT_USER, "SOFTWARE\\vantrel\\Tunewright\\Emberbox");
  SwitchAll(false);
  EXPECT_EQ(ShowSheet(1, [](Form& sheet) {
    Toggle(sheet["Check1004"]);
    Toggle(sheet["Check1004"]);
    EXPECT_TRUE(sheet["BApply"].enabled());
    sheet["BOK"].Click();
  }), 1);
  EXPECT_EQ(ReadEditorOptions(), kEditorDefaults);
  EXPECT_TRUE(MenuHandlerOn());
  EXPECT_TRUE(LinkThere());
}

// Two pages open at once share the last shown count: the second page's line lags behind its trackbar
// when the first one has just shown the same count.
TEST_F(OptionsPageTest, OpenPagesShareTheLastShownCount) {
  Store({3, false, true, true});
  ShowSheet(2, [](Form& sheet) {
    Control& first = *sheet["Page1"].Find("Trackbar1002");
    Control& second = *sheet["Page2"].Find("Trackbar1002");
    first.Slide(6);
    EXPECT_EQ(sheet["Page1"].Find("Label1003")->caption(), PassCountStatusLine(6));
    second.Slide(6);
    EXPECT_EQ(sheet["Page2"].Find("Label1003")->caption(), PassCountStatusLine(3));
    second.Slide(8);
    EXPECT_EQ(sheet["Page2"].Find("Label1003")->caption(), PassCountStatusLine(8));
    sheet["BCancel"].Click();
  });
}

// A switch that fails is told, as the properties window tells it, and what follows it is skipped; the
// sheet still closes.
TEST_F(OptionsPageTest, AFailedSwitchIsToldAndEndsTheApply) {
  Store({3, false, false, false});
  SwitchAll(false);
  ASSERT_TRUE(platform::SetRegistryFaults("deny-write HKCR\\*"));
  EXPECT_EQ(ShowSheet(1, [](Form& sheet) {
    Toggle(sheet["Check1050"]);
    Toggle(sheet["Check1051"]);
    sheet["BOK"].Click();
  }), 1);
  const auto messages = ui_->Events("message");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Error creating system registry entry");
  EXPECT_EQ(ReadEditorOptions(), (Options{3, false, true, false}));
  EXPECT_FALSE(LinkThere());
}

TEST_F(OptionsPageTest, TheHandlerAnswersItsOtherMethods) {
  IShellPropSheetExt* handler = Handler();
  ASSERT_NE(handler, nullptr);
  // A page the sheet refuses is destroyed again: offered, and none left alive.
  const int live = platform::ui::LivePropertySheetPages();
  int offered = 0;
  EXPECT_EQ(handler->AddPages(RefusePage, reinterpret_cast<LPARAM>(&offered)), S_OK);
  EXPECT_EQ(offered, 1);
  EXPECT_EQ(platform::ui::LivePropertySheetPages(), live);
  EXPECT_EQ(handler->ReplacePage(0, AddPage, 0), E_NOTIMPL);
  IShellExtInit* init = nullptr;
  ASSERT_EQ(handler->QueryInterface(IID_IShellExtInit, reinterpret_cast<void**>(&init)), S_OK);
  EXPECT_EQ(init->Initialize(nullptr, nullptr, nullptr), S_OK);
  init->Release();
  handler->Release();
}

}  // namespace
}  // namespace emberbox::settings
