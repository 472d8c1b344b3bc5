// Which toolbar a browser window draws (browser_toolbar.h): a setting of the explorer, the string
// value "Toolbar" ("classic" or "views") of the key kExplorerKey under HKEY_CURRENT_USER, which a
// person changes from a browser's View menu; the option --toolbar=classic|views chooses for one run
// without changing it. The newer kind (views) when nothing says otherwise.
#pragma once

#include <optional>
#include <string_view>

#include "explorer/browser_toolbar.h"

namespace emberbox::explorer {

inline constexpr char kExplorerKey[] = "Software\\Emberbox\\Explorer";
inline constexpr char kToolbarValue[] = "Toolbar";

// "classic" or "views"; nothing for any other text.
std::optional<ToolbarKind> ParseToolbarKind(std::string_view text);
const char* ToolbarKindName(ToolbarKind kind);

// The kind the next browser window draws: this run's choice, else the setting, else views.
ToolbarKind CurrentToolbarKind();
// Stores the setting (and drops this run's choice, which the person has overridden).
bool StoreToolbarKind(ToolbarKind kind);
// This run's choice (--toolbar); nothing to follow the setting again.
void SetToolbarKindForRun(std::optional<ToolbarKind> kind);

}  // namespace emberbox::explorer
