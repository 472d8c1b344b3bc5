// The view's command vocabulary: one id for each command, whatever carries it (a merged menu item, a
// toolbar button, the pop-up menu), with its menu text and place, its tooltip and its status-bar help.
// Plain data and the small rules over it; the menus and the dispatch that use them are the view's.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace emberbox::view {

// The four ways the list shows its items.
enum class ViewStyle { kIcon, kSmallIcon, kList, kReport };

// What a command does.
enum class ViewAction {
  kNone,
  kStyleIcon,
  kStyleSmallIcon,
  kStyleList,
  kStyleReport,
  kShredSelected,
  kShredAll,
  kProperties,
  kRestore,
  kSelectAll,
  kInvertSelection,
  kHelp,
  kAbout,
  kNextStyle,
};

// The browser's popups the view adds to, found in the shared menu by these ids.
enum class BrowserPopup { kNone, kFile, kEdit, kView, kHelp };
inline constexpr unsigned kMenuFileId = 0x8000, kMenuEditId = 0x8040, kMenuViewId = 0x8080, kMenuHelpId = 0x8100;

// The separator the view closes its group with in File, View and Help.
inline constexpr unsigned kSeparatorCommand = 16;
// The Views drop-down button of the newer toolbar.
inline constexpr unsigned kNextStyleCommand = 1021;

struct ViewCommand {
  unsigned id;
  BrowserPopup popup;      // where its merged item goes (kNone: no merged item)
  int position;            // the item's position in that popup
  const char* menu_text;   // "" for none
  const char* tooltip;     // "" for none
  const char* status_help; // "" for none
  ViewAction action;
};

// Every command, in id order.
std::span<const ViewCommand> ViewCommands();

// The command with `id`; null when there is none.
const ViewCommand* FindViewCommand(unsigned id);

// The tooltip or status help of `id`; empty when it has none.
std::string_view TooltipText(unsigned id);
std::string_view StatusHelpText(unsigned id);

// The command a WM_COMMAND's wParam stands for: on the newer toolbar its buttons' ids 1008
// (properties) and 1009 (views) are taken as 12 and 1021 first.
unsigned TranslateCommand(unsigned long wparam, bool new_toolbar);

// The action of a (translated) command; kNone for anything unknown.
ViewAction ActionOf(unsigned id);

// The style after `style` in the cycle icon, small icon, list, report, icon.
ViewStyle NextStyle(ViewStyle style);

// The View menu's radio item of a style (22 to 25).
unsigned StyleMenuCommand(ViewStyle style);

}  // namespace emberbox::view
