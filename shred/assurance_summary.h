// What a shred run's overwriting achieves for the items it was given, summed up for the question.
//
// Each item is judged by its files (a folder by every file below it, or by its drive when it holds
// none): an item is not guaranteed for every reason any of its files is not (platform/files/
// shred_assurance.h). An item that cannot be judged, wholly or in part, is not guaranteed either: it
// carries kShredRiskNotJudged and the error that kept it from being examined. The summary counts the
// items per reason.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/files/shred_assurance.h"

namespace emberbox::shred {

// The judgement of one item.
struct ItemAssurance {
  platform::ShredRisks risks = 0;
  bool folder = false;                            // the item is a folder, judged by the files in it
  std::vector<std::string> unknown_file_systems;  // with kShredRiskUnknownFileSystem: their names, sorted
  DWORD error = ERROR_SUCCESS;                    // with kShredRiskNotJudged: the first error met
  bool guaranteed() const { return risks == 0; }
};

struct AssuranceSummary {
  struct Reason {
    platform::ShredRisk risk;
    size_t items;        // how many items it concerns
    std::string detail;  // the file system of kShredRiskUnknownFileSystem, the error of kShredRiskNotJudged
  };
  size_t items = 0;              // the items judged
  std::vector<bool> folders;     // for each item, in order: it was judged a folder (never a link to one)
  size_t not_guaranteed = 0;     // those with at least one reason
  std::vector<Reason> reasons;   // in the order of platform::kAllShredRisks, then of their details; none with 0 items
};

// Judges `paths` (files and folders, full paths, as a shred run takes them) with `assessor`.
AssuranceSummary AssessItems(const std::vector<std::string>& paths, platform::ShredAssessor& assessor);

// The judgement of one item: its own for a file or link, those of every file below it for a folder.
ItemAssurance AssessItem(const std::string& path, platform::ShredAssessor& assessor);

// The sentence of one reason: ShredRiskText, after "unknown file system NAME: " or before " (ERROR
// TEXT)" where the reason has such a detail.
std::string AssuranceReasonText(const AssuranceSummary::Reason& reason);

// The text the run shows before its question: one line per reason, "Not guaranteed for 2 item(s): the
// drive is solid-state: ...", below a first line that says what follows; lines are broken by CR, as
// message boxes break them. Empty when every item is overwritten in place as far as can be told.
std::string AssuranceSummaryText(const AssuranceSummary& summary);

}  // namespace emberbox::shred
