#include "restore/bin_icon.h"

namespace emberbox::restore {

void UpdateIcon() {}

}  // namespace emberbox::restore
