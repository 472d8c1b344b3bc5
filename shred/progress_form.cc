#include "shred/progress_form.h"

namespace emberbox::shred {

using platform::ui::Bounds;
using platform::ui::ControlKind;

namespace {

// Builds the form's controls and returns the panel they sit on.
platform::ui::Control& Build(platform::ui::Form& form) {
  form.font = {8, 0, false};
  platform::ui::Control* panel = form.Add(ControlKind::kPanel, "Panel1", Bounds{0, 0, 398, 144});
  panel->bevel_width = 3;
  panel->Add(ControlKind::kImage, "Image1", Bounds{18, 15, 34, 34});
  platform::ui::Control* heading = panel->Add(ControlKind::kLabel, "Label1", Bounds{69, 21, 134, 24}, "Emberizing ...");
  heading->font = {0, 19, true};
  panel->Add(ControlKind::kLabel, "Label2", Bounds{21, 63, 56, 13}, "Current file: ");
  panel->Add(ControlKind::kLabel, "LCFile", Bounds{87, 63, 286, 13})->auto_size = false;
  panel->Add(ControlKind::kProgressBar, "PBCurrent", Bounds{21, 78, 352, 16})->smooth = true;
  panel->Add(ControlKind::kLabel, "Label4", Bounds{21, 99, 70, 13}, "Total progress:");
  panel->Add(ControlKind::kProgressBar, "PBTotal", Bounds{21, 114, 352, 16})->smooth = true;
  return *panel;
}

}  // namespace

TFMProgress::TFMProgress()
    : Form("TFMProgress", "Shredding ...", 398, 144),
      LCFile((Build(*this), (*this)["LCFile"])),
      PBCurrent((*this)["PBCurrent"]),
      PBTotal((*this)["PBTotal"]) {}

std::string TFMProgress::StatusLine() const {
  constexpr int kBarWidth = 20;
  int files = PBTotal.max(), done = PBTotal.position();
  int filled = files > 0 ? done * kBarWidth / files : 0;
  // The counters first, so that a narrow terminal cuts the file's name rather than them.
  std::string line = "[" + std::string(static_cast<size_t>(filled), '#') +
                     std::string(static_cast<size_t>(kBarWidth - filled), '.') + "] " + std::to_string(done) +
                     " of " + std::to_string(files) + " files, pass " + std::to_string(PBCurrent.position()) +
                     " of " + std::to_string(PBCurrent.max()) + ": " + LCFile.caption();
  return line;
}

}  // namespace emberbox::shred
