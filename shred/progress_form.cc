/*
 * Describes the shred progress window as constant layout tables and binds the three controls a run
 * updates by their names. The panel fills the 398 by 144 form and nests the image, labels and two
 * smooth progress bars.
 */
#include "shred/progress_form.h"

namespace emberbox::shred {

namespace {

using enum platform::ui::ControlKind;

constexpr platform::ui::ControlLayout kPanelControls[] = {
    {kImage, "Image1", {18, 15, 34, 34}, "", {.picture = "user-trash-full"}},
    {kLabel, "Label1", {69, 21, 134, 24}, "Emberizing ...", {.font = {0, 19, true}}},
    {kLabel, "Label2", {21, 63, 56, 13}, "Current file: "},
    {kLabel, "LCFile", {87, 63, 286, 13}, "", {.auto_size = false}},
    {kProgressBar, "PBCurrent", {21, 78, 352, 16}, "", {.smooth = true}},
    {kLabel, "Label4", {21, 99, 70, 13}, "Total progress:"},
    {kProgressBar, "PBTotal", {21, 114, 352, 16}, "", {.smooth = true}},
};

// The single panel holds kPanelControls as its children.
constexpr platform::ui::ControlLayout kControls[] = {
    {kPanel, "Panel1", {0, 0, 398, 144}, "", {.bevel_width = 3}, kPanelControls},
};

// The counters come before the file's name, so that a line cut short keeps them.
constexpr platform::ui::FormLayout kLayout{"TFMProgress", "Shredding ...", 398, 144, kControls,
                                           "{PBTotal} files, pass {PBCurrent}: {LCFile}"};

}  // namespace

// The base Form is built from kLayout before the references are bound. Each lookup name must match
// an entry of kPanelControls.
TFMProgress::TFMProgress()
    : Form(kLayout), LCFile((*this)["LCFile"]), PBCurrent((*this)["PBCurrent"]), PBTotal((*this)["PBTotal"]) {}

}  // namespace emberbox::shred
