/*
 * Holds the view's command table and the lookups over it. FindViewCommand scans the table by id,
 * and TooltipText, StatusHelpText and ActionOf all go through it, falling back to an empty text or
 * kNone. A WM_COMMAND id must pass through TranslateCommand first so the newer toolbar's ids reach
 * their entries. NextStyle and StyleMenuCommand depend on the order of ViewStyle's enumerators.
 */
#include "view/view_commands.h"

#include <algorithm>

namespace emberbox::view {

namespace {

using P = BrowserPopup;
using A = ViewAction;

// Ids 2 to 5 and 10 to 12 carry tooltips and no merged item; 15 to 27 are merged items, each at a
// position in its popup; 16 is the separator, with no action. Within each popup, positions must
// run 0, 1, … in table order.
constexpr ViewCommand kCommands[] = {
    {2, P::kNone, 0, "", "View as Icons", "", A::kStyleIcon},
    {3, P::kNone, 0, "", "View as Small Icons", "", A::kStyleSmallIcon},
    {4, P::kNone, 0, "", "View as List", "", A::kStyleList},
    {5, P::kNone, 0, "", "View as Report", "", A::kStyleReport},
    {10, P::kNone, 0, "", "Emberize Selected", "", A::kShredSelected},
    {11, P::kNone, 0, "", "Emberize All", "", A::kShredAll},
    {12, P::kNone, 0, "", "Properties", "", A::kProperties},
    {15, P::kFile, 0, "&Restore", "", "Restore selected object(s).", A::kRestore},
    {16, P::kNone, 0, "", "", "", A::kNone},
    {17, P::kFile, 1, "&Emberize selected", "", "Emberize selected object(s).", A::kShredSelected},
    {18, P::kFile, 2, "Emberize &all", "", "Emberize all object(s) in Emberbox.", A::kShredAll},
    {19, P::kFile, 3, "Emberbox &properties", "", "", A::kProperties},
    {20, P::kEdit, 0, "Select &all\tCtrl+A", "", "Select all item(s).", A::kSelectAll},
    {21, P::kEdit, 1, "&Invert selection", "", "Invert selection.", A::kInvertSelection},
    {22, P::kView, 0, "La&rge icons", "", "View items as large icons", A::kStyleIcon},
    {23, P::kView, 1, "S&mall icons", "", "View items as small icons", A::kStyleSmallIcon},
    {24, P::kView, 2, "&List", "", "View items as list", A::kStyleList},
    {25, P::kView, 3, "&Details", "", "View items as report", A::kStyleReport},
    {26, P::kHelp, 0, "&How to use Emberbox", "", "Invoke the help topic", A::kHelp},
    {27, P::kHelp, 1, "&About Emberbox", "", "", A::kAbout},
    {kNextStyleCommand, P::kNone, 0, "", "", "", A::kNextStyle},
};

}  // namespace

std::span<const ViewCommand> ViewCommands() { return kCommands; }

const ViewCommand* FindViewCommand(unsigned id) {
  // A linear scan; with duplicate ids, the first entry wins.
  auto found = std::find_if(std::begin(kCommands), std::end(kCommands), [id](const ViewCommand& c) { return c.id == id; });
  return found == std::end(kCommands) ? nullptr : found;
}

std::string_view TooltipText(unsigned id) {
  const ViewCommand* command = FindViewCommand(id);
  // A missing command and an entry with "" both give an empty view.
  return command ? command->tooltip : "";
}

std::string_view StatusHelpText(unsigned id) {
  const ViewCommand* command = FindViewCommand(id);
  return command ? command->status_help : "";
}

unsigned TranslateCommand(unsigned long wparam, bool new_toolbar) {
  unsigned command = static_cast<unsigned>(wparam);
  // Only on the newer toolbar; otherwise 1008 and 1009 pass through unchanged, find no entry and
  // act as kNone.
  if (new_toolbar && command == 1008) return 12;
  if (new_toolbar && command == 1009) return kNextStyleCommand;
  return command;
}

ViewAction ActionOf(unsigned id) {
  const ViewCommand* command = FindViewCommand(id);
  return command ? command->action : ViewAction::kNone;
}

ViewStyle NextStyle(ViewStyle style) {
  switch (style) {
    case ViewStyle::kIcon: return ViewStyle::kSmallIcon;
    case ViewStyle::kSmallIcon: return ViewStyle::kList;
    case ViewStyle::kList: return ViewStyle::kReport;
    case ViewStyle::kReport: return ViewStyle::kIcon;
  }
  // Reached only for a value outside the four enumerators.
  return ViewStyle::kIcon;
}

// Relies on kIcon to kReport being 0 to 3, matching ids 22 to 25: kList (2) gives 24.
unsigned StyleMenuCommand(ViewStyle style) { return 22 + static_cast<unsigned>(style); }

}  // namespace emberbox::view
