// The bin icon's state: empty or full, and the refresh of the shell's windows that shows it.
#pragma once

namespace emberbox::restore {

// True when no fixed drive's index file holds anything: missing and 0-byte index files count as empty,
// and what lies in the bin folders is not looked at.
bool IsBinEmpty();

// Brings the desktop bin icon up to date with the bin's content. Called at the end of every operation
// that changes what the bin holds.
//
// The icon and the shell's windows arrive with the desktop shell; until then there is nothing to
// update and this returns at once.
void UpdateIcon();

}  // namespace emberbox::restore
