// TFMProgress: the window a shred run shows while it works: the file being worked on, the passes done
// on it and the files done.
#pragma once

#include "platform/ui/control.h"

namespace emberbox::shred {

class TFMProgress : public platform::ui::Form {
 public:
  TFMProgress();

  platform::ui::Control& LCFile;     // the file being worked on
  platform::ui::Control& PBCurrent;  // passes done on it; maximum the pass count
  platform::ui::Control& PBTotal;    // files finished; maximum the number of files
};

}  // namespace emberbox::shred
