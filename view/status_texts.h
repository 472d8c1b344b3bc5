// The two texts the view writes into the browser's status bar: how many items are listed or selected,
// and how many bytes they hold.
#pragma once

#include <cstdint>
#include <string>

namespace emberbox::view {

// "Objects: N" (the listed items) while nothing is selected, else "Selected: N".
std::string CountStatusText(int selected_count, int item_count);

// Below 1024 bytes "N Bytes"; up to 1048576 "N.NN KBytes"; above that "N.NN MBytes" (two decimals,
// with the locale's decimal separator).
std::string SizeStatusText(std::int64_t bytes);

}  // namespace emberbox::view
