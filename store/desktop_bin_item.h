// The bin's item on the shell's desktop: what the Send To shortcut points at and what the bin icon's
// picture belongs to.
#pragma once

#include "platform/shell/shell_item_id.h"

namespace emberbox::store {

// The bin's item ID list relative to the desktop (which is also its absolute list): the first desktop
// item, in the desktop's order, whose normal display name is "Emberbox" in any letter case. Null when
// there is none (the bin's folder class is not registered) or the desktop cannot be enumerated. The
// caller frees it with the task allocator.
LPITEMIDLIST FindBinItemID();

}  // namespace emberbox::store
