/*
 * Builds the About box from a constant table of controls and a form layout. Once the base Form
 * exists, it binds the named control references by looking up each name in that form.
 */
#include "view/about_form.h"

#ifndef EMBERBOX_VERSION
// Used when the build defines no version; the version label and ProductVersion both read this
// macro, so they always agree.
#define EMBERBOX_VERSION "0.0.0"
#endif

namespace emberbox::view {

namespace {

using enum platform::ui::ControlKind;
using platform::ui::mrOk;

// The two long labels turn auto_size off, so they keep their given 300-pixel-wide boxes.
constexpr platform::ui::ControlLayout kControls[] = {
    {kImage, "Image1", {12, 12, 32, 32}, "", {.picture = "user-trash-full"}},
    {kLabel, "LProduct", {56, 12, 0, 0}, "Emberbox", {.font = {.size = 10, .bold = true}}},
    {kLabel, "LVersion", {56, 32, 0, 0}, "Version " EMBERBOX_VERSION},
    {kLabel, "LPurpose", {56, 56, 300, 42},
     "A secure-delete bin: items sent to it can be restored to where they came from, or shredded "
     "(overwritten, truncated and deleted for good).",
     {.auto_size = false}},
    {kLabel, "LLicence", {56, 104, 300, 28},
     "Free software; you may use, copy and share it under the terms of the licence that comes with it.",
     {.auto_size = false}},
    {kButton, "BOk", {281, 140, 75, 25}, "OK", {.modal_result = mrOk, .is_default = true, .is_cancel = true}},
};

constexpr platform::ui::FormLayout kLayout{"TFMAbout", kAboutCaption, 368, 176, kControls};

}  // namespace

// Each reference is looked up by the name it has in kControls, so the names here and there must
// match.
TFMAbout::TFMAbout()
    : Form(kLayout),
      LProduct((*this)["LProduct"]),
      LVersion((*this)["LVersion"]),
      LPurpose((*this)["LPurpose"]),
      LLicence((*this)["LLicence"]),
      BOk((*this)["BOk"]) {}

const char* ProductVersion() { return EMBERBOX_VERSION; }

// The form exists only for as long as ShowModal runs.
void ShowAboutBox() {
  TFMAbout form;
  form.ShowModal();
}

}  // namespace emberbox::view
