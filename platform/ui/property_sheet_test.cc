// Property sheets run headless by the scripted backend: a page of the test's own, made from a dialog
// template, initialised, changed, applied and cancelled as a person would.
#include "platform/ui/property_sheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/scripted_backend.h"
#include "testing/machine_environment.h"

namespace emberbox::platform::ui {
namespace {

// Message boxes and modal forms are windows of the machine while they are shown: the tests' own.
::testing::Environment* const machine_environment = testing::AddMachineEnvironment();

// Control numbers that the page procedure uses with GetDlgItem and SendDlgItemMessageA, and that
// arrive in WM_COMMAND.
constexpr int kPassesId = 101, kKeepId = 102;
// The resource number under which SetUp registers kPageLayout for the platform library's module.
constexpr WORD kPageTemplate = 9001;

using enum ControlKind;
// The label has no number and so gets no window; the slider and the check box get windows.
constexpr ControlLayout kPageControls[] = {
    {kLabel, "LPasses", {8, 8, 60, 13}, "Passes:"},
    {kSlider, "TBPasses", {8, 24, 200, 30}, "", {.id = kPassesId}},
    {kCheckBox, "CBKeep", {8, 64, 200, 17}, "Keep the files", {.id = kKeepId}},
};
// A 220 by 100 page whose caption, "Shredding", names its tab, since the tests give no
// PSP_USETITLE.
constexpr FormLayout kPageLayout{"TestPage", "Shredding", 220, 100, kPageControls};

// What the page holds and what it was told.
struct PageState {
  // Both values are loaded into the controls at WM_INITDIALOG and written back only on PSN_APPLY.
  int passes = 3;
  bool keep = true;
  // Answered to PSN_KILLACTIVE; nonzero keeps the sheet open.
  LONG_PTR refuse_leaving = 0;
  // The order of the notifications, so tests can check their sequence.
  std::vector<std::string> heard;
  // Number of PSPCB_RELEASE callbacks.
  int released = 0;
  UINT held = 0;  // the page's hold on its parent (PSP_USEREFPARENT)
};

INT_PTR PageProcedure(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  // Before WM_INITDIALOG the user slot is still 0, so state is read only in the messages that come
  // after it.
  auto* state = reinterpret_cast<PageState*>(GetWindowLongPtrA(page, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      // The PageState travels in the page's lParam; WM_INITDIALOG's lParam is the page's
      // PROPSHEETPAGEA.
      state = reinterpret_cast<PageState*>(reinterpret_cast<PROPSHEETPAGEA*>(lparam)->lParam);
      SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
      // Range 1 to 10, packed as low and high words.
      SendDlgItemMessageA(page, kPassesId, TBM_SETRANGE, TRUE, MAKELPARAM(1, 10));
      SendDlgItemMessageA(page, kPassesId, TBM_SETPOS, TRUE, state->passes);
      SendDlgItemMessageA(page, kKeepId, BM_SETCHECK, state->keep ? BST_CHECKED : BST_UNCHECKED, 0);
      state->heard.push_back("init");
      return TRUE;
    }
    case WM_HSCROLL:
      // Only the end of tracking marks the sheet changed, so one slide enables Apply once.
      if (LOWORD(wparam) == TB_ENDTRACK) SendMessageA(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == kKeepId && HIWORD(wparam) == BN_CLICKED) {
        state->heard.push_back("clicked");
        SendMessageA(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      }
      return TRUE;
    case WM_NOTIFY:
      switch (reinterpret_cast<NMHDR*>(lparam)->code) {
        case PSN_SETACTIVE: state->heard.push_back("setactive"); break;
        case PSN_KILLACTIVE:
          state->heard.push_back("killactive");
          // Refusing leaves the page in front and stops OK or Apply before PSN_APPLY.
          SetWindowLongPtrA(page, DWLP_MSGRESULT, state->refuse_leaving);
          break;
        case PSN_APPLY:
          state->heard.push_back("apply");
          // Reads what the person set through the control windows.
          state->passes = static_cast<int>(SendDlgItemMessageA(page, kPassesId, TBM_GETPOS, 0, 0));
          state->keep = SendDlgItemMessageA(page, kKeepId, BM_GETCHECK, 0, 0) == BST_CHECKED;
          SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
          break;
        case PSN_RESET: state->heard.push_back("reset"); break;
      }
      return TRUE;
  }
  return FALSE;
}

UINT PageCallback(HWND, UINT message, PROPSHEETPAGEA* page) {
  // Every call returns 1, so PSPCB_CREATE accepts the page.
  if (message == PSPCB_RELEASE) ++reinterpret_cast<PageState*>(page->lParam)->released;
  return 1;
}

class PropertySheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The page is a template of a module that is surely loaded: the platform's own library.
    module_ = GetModuleHandleA(ModulePathOf(reinterpret_cast<const void*>(&PropertySheetA)).c_str());
    // Without the module the template cannot be registered, so the test stops here.
    ASSERT_NE(module_, nullptr);
    // Registers the layout under this module and kPageTemplate, where FindDialogTemplate looks for
    // it.
    RegisterDialogTemplate(ModulePath(module_), kPageTemplate, &kPageLayout);
    auto backend = std::make_unique<ScriptedBackend>();
    backend_ = backend.get();
    // Form scripts given to AnswerForm run in place of a person while the form is shown.
    SetBackend(std::move(backend));
  }
  void TearDown() override {
    SetBackend(nullptr);
    // Unregisters the template, so later tests see no leftover page.
    RegisterDialogTemplate(ModulePath(module_), kPageTemplate, nullptr);
  }

  // Shows a sheet of one page on `state`, run by `person`; returns what PropertySheetA answered.
  INT_PTR Show(PageState& state, std::function<void(Form&)> person) {
    // The hold on state.held is raised when the page is made and lowered when the sheet releases
    // it.
    PROPSHEETPAGEA page{sizeof(PROPSHEETPAGEA), PSP_USECALLBACK | PSP_USEREFPARENT, module_,
                        MAKEINTRESOURCEA(kPageTemplate), nullptr, nullptr, PageProcedure,
                        reinterpret_cast<LPARAM>(&state), PageCallback, &state.held};
    HPROPSHEETPAGE made = CreatePropertySheetPageA(&page);
    EXPECT_NE(made, nullptr);
    // PSH_PROPTITLE turns the caption "Emberbox" into "Emberbox Properties".
    PROPSHEETHEADERA header{sizeof(PROPSHEETHEADERA), PSH_PROPTITLE, nullptr, nullptr, nullptr, "Emberbox", 1, 0, &made};
    backend_->AnswerForm(std::move(person));
    return PropertySheetA(&header);
  }

  HMODULE module_ = nullptr;
  ScriptedBackend* backend_ = nullptr;
};

TEST_F(PropertySheetTest, APageIsInitialisedChangedAndApplied) {
  PageState state;
  const INT_PTR result = Show(state, [&state](Form& sheet) {
    // The parent hold is checked while the sheet is still showing.
    EXPECT_EQ(state.held, 1u);  // held while the page exists
    EXPECT_EQ(sheet.caption(), "Emberbox Properties");
    EXPECT_EQ(sheet["Page1"].caption(), "Shredding");  // the template's caption names the tab
    EXPECT_EQ(sheet["TBPasses"].min(), 1);
    EXPECT_EQ(sheet["TBPasses"].max(), 10);
    EXPECT_EQ(sheet["TBPasses"].position(), 3);
    EXPECT_TRUE(sheet["CBKeep"].checked());
    EXPECT_FALSE(sheet["BApply"].enabled());
    // Slide leads to WM_HSCROLL with TB_ENDTRACK, the page sends PSM_CHANGED, and the sheet
    // enables Apply.
    sheet["TBPasses"].Slide(7);  // a person drags the trackbar: the page marks the sheet changed
    EXPECT_TRUE(sheet["BApply"].enabled());
    // Apply sends PSN_KILLACTIVE and then PSN_APPLY, storing 7 passes, and disables the button
    // again.
    sheet["BApply"].Click();
    EXPECT_FALSE(sheet["BApply"].enabled());
    sheet["CBKeep"].SetChecked(false);
    // The click arrives as WM_COMMAND, which the page records as "clicked" without storing it.
    sheet["CBKeep"].Click();
    sheet["BCancel"].Click();  // what Apply stored stays; the later tick is dropped
  });
  // 1 even though the sheet was cancelled, because an apply succeeded first.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(state.passes, 7);
  EXPECT_TRUE(state.keep);
  // No PSN_APPLY follows the tick, so keep stays true.
  EXPECT_EQ(state.heard, (std::vector<std::string>{"init", "setactive", "killactive", "apply", "clicked", "reset"}));
  EXPECT_EQ(state.released, 1);
  // Back to 0 after the sheet destroyed its page.
  EXPECT_EQ(state.held, 0u);
}

TEST_F(PropertySheetTest, OkIsRefusedWhileThePageWillNotBeLeftAndCancelAppliesNothing) {
  PageState state;
  state.refuse_leaving = TRUE;
  const INT_PTR refused = Show(state, [&state](Form& sheet) {
    sheet["TBPasses"].Slide(9);
    // The page answers PSN_KILLACTIVE with TRUE, so Apply fails and no result is set.
    sheet["BOK"].Click();
    EXPECT_EQ(sheet.result(), mrNone);  // still open
    state.refuse_leaving = FALSE;
    sheet["BOK"].Click();
    EXPECT_EQ(sheet.result(), mrOk);
  });
  // The second OK succeeds, so the sheet returns 1 with the slide applied.
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(state.passes, 9);

  PageState cancelled;
  EXPECT_EQ(Show(cancelled, [](Form& sheet) {
    sheet["TBPasses"].Slide(5);
    sheet["BCancel"].Click();
  }), 0);
  // A cancel with no earlier apply leaves the page's values as they were.
  EXPECT_EQ(cancelled.passes, 3);
  EXPECT_EQ(cancelled.heard.back(), "reset");
}

TEST_F(PropertySheetTest, APageOfAMissingTemplateOrWithoutAProcedureIsRefused) {
  PageState state;
  PROPSHEETPAGEA page{sizeof(PROPSHEETPAGEA), PSP_DEFAULT, module_, MAKEINTRESOURCEA(9999), nullptr, nullptr,
                      PageProcedure, reinterpret_cast<LPARAM>(&state), nullptr, nullptr};
  EXPECT_EQ(CreatePropertySheetPageA(&page), nullptr);
  // Template 9999 is not registered for this module.
  EXPECT_EQ(GetLastError(), 1814u);
  page.pszTemplate = MAKEINTRESOURCEA(kPageTemplate);
  page.pfnDlgProc = nullptr;
  EXPECT_EQ(CreatePropertySheetPageA(&page), nullptr);
  // The template is found, but a page without a dialog procedure is refused.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  PROPSHEETHEADERA empty{sizeof(PROPSHEETHEADERA), 0, nullptr, nullptr, nullptr, "x", 0, 0, nullptr};
  // A header with no pages returns -1 and shows nothing.
  EXPECT_EQ(PropertySheetA(&empty), -1);
}

}  // namespace
}  // namespace emberbox::platform::ui
