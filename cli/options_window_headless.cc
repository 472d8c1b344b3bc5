// A build without Qt has no window to show.
#include "cli/options_window.h"

namespace emberbox::cli {

int ShowOptionsWindow(const ModuleExports&, std::string* error) {
  *error = "this emberbox was built without Qt and shows no windows";
  return 0;
}

}  // namespace emberbox::cli
