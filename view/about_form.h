// The About box of the bin's view: the product's name and version, what it does, and its licence, in
// a small modal form with an OK button.
#pragma once

#include "platform/ui/control.h"

namespace emberbox::view {

inline constexpr char kAboutCaption[] = "About Emberbox";

class TFMAbout : public platform::ui::Form {
 public:
  TFMAbout();
  platform::ui::Control &LProduct, &LVersion, &LPurpose, &LLicence, &BOk;
};

// The version the product was built as ("0.1.0").
const char* ProductVersion();

// Shows the About box until it is closed.
void ShowAboutBox();

}  // namespace emberbox::view
