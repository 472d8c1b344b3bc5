// What a shred run left undone, and the one notice that tells a person so.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/windef.h"

namespace emberbox::shred {

// The caption of the notice a run shows at its end when it left items where they were.
inline constexpr char kShredReportCaption[] = "Emberbox";

// Each item a run was given and did not shred, with the file that kept it where it was and why. In
// the order the run met them; an item may be named more than once.
struct ShredReport {
  struct Left {
    std::string item;  // the path as it was given to the run
    std::string file;  // the file or folder that kept it
    DWORD error;       // why, a Win32 error code (see ShredItems)
  };
  std::vector<Left> left;

  // What the run's overwriting achieved beyond the bytes written.
  std::string assurance;  // the summary shown with the question (AssuranceSummaryText); "" for none
  // The last pass read back from the device (with ShredRunExtras::verify) and found as written, and
  // how the device was read. A file whose read-back differed is among `left`, with ERROR_CRC.
  size_t verified = 0, verified_direct = 0;
  // The files on a device that takes discards whose blocks the run handed back after the last pass, by
  // cutting the file to length 0: error ERROR_SUCCESS when they were, with `passed_on` when the file
  // system passes them to the device at once (else at its next trim); otherwise why not.
  struct Discard {
    std::string file;
    DWORD error;
    bool passed_on;
  };
  std::vector<Discard> discards;
};

// The most files the notice names; the rest are counted.
inline constexpr size_t kNoticeFiles = 10;

// The notice's text: how many items were not shredded and, one line each, the files that kept them
// with the system's text of why ("C:\EMBERIZE\C3\a.doc: Access is denied."), the first kNoticeFiles
// of them and then "and N more."; then, when the run stopped after a failed delete
// (ERROR_REQUEST_ABORTED), how many items it did not come to. Lines are broken by CR, as message
// boxes break them.
std::string ShredReportText(const ShredReport& report);

// The lines that tell what the run's read-backs and discards achieved ("Read back the last pass of 3
// file(s) from the device (direct I/O): each was as written.", "Discarded the blocks of 2 file(s) on
// the device."), broken by CR. Empty when the run neither read back nor discarded anything.
std::string ShredAssuranceOutcomeText(const ShredReport& report);

}  // namespace emberbox::shred
