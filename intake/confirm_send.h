// The question asked before items from the desktop are moved into the bin, in the dialog
// TFMConfDelete: one file, one folder, or several items.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace emberbox::intake {

class TFMConfDelete : public platform::ui::Form {
 public:
  TFMConfDelete();
  platform::ui::Control& LCaption;  // the question
  platform::ui::Control& BOK;       // "&Yes", the default button
  platform::ui::Control& BCancel;   // "&No", Esc
};

struct SendQuestion {
  std::string caption;
  std::string text;
};

// The caption and question for sending `items` (at least one), whose mapped names `names` (may be
// empty) are the names a person knows them by. A single path that names nothing that exists is asked
// about as a file.
SendQuestion SendQuestionFor(const std::vector<std::string>& items, const std::vector<std::string>& names);

// Asks the question in TFMConfDelete; true only for Yes.
bool ConfirmSend(const std::vector<std::string>& items, const std::vector<std::string>& names);

}  // namespace emberbox::intake
