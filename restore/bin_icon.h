// The bin icon's state: empty or full, and the refresh of the shell's windows that shows it.
#pragma once

#include "store/desktop_bin_item.h"

namespace emberbox::restore {

// True when no fixed drive's index file holds anything: missing and 0-byte index files count as empty,
// and what lies in the bin folders is not looked at.
bool IsBinEmpty();

// The bin's item on the desktop (store/desktop_bin_item.h), which the icon's picture belongs to.
using store::FindBinItemID;

// Sends the desktop window ("Program Manager") and every browser window (class CabinetWClass or
// ExploreWClass) the shell's refresh commands, then, for a nonzero image index, the notice that the
// picture at that index changed. A window that does not answer in time is passed over.
void RefreshShellWindows(int index);

// Brings the bin icon up to date: the registry's DefaultIcon default value becomes its EMPTY or FULL
// value, the bin's picture in the system image list is replaced with that icon from its module, and
// the shell's windows are refreshed. Stops quietly at the first step that cannot be done (no fixed
// drive, the bin not on the desktop, the icon not loadable); the registry value stays written.
void UpdateIcon();

}  // namespace emberbox::restore
