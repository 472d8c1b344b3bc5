// Shredding the whole bin: everything that lies in the bin folders of all fixed drives, listed in an
// index file or not.
#pragma once

#include <string>
#include <vector>

#include "shred/shred_run.h"

namespace emberbox::shred {

// Runs the shred run over store::BinEntries() with the host's options (null: the settings decide), after
// putting back what a drag out left staged when no other process's drag is running
// (restore/drag_staging.h); what a running drag has staged stays out of the run. The one question is
// the run's own. Always true.
// `extras` and `report` (both optional) are ShredItems' own.
bool ShredAllItems(const TShredOptions* options, const ShredRunExtras* extras = nullptr,
                   ShredReport* report = nullptr);

}  // namespace emberbox::shred
