/*
 * Judges the items of a shred run and sums the judgements up by reason. AssessItem asks the
 * assessor about each path once. A folder is then expanded, and every file below it is judged.
 * Each unread folder or failed judgement adds kShredRiskNotJudged and keeps the first error.
 * AssessItems counts each item's risks in a map keyed by risk index and detail, so the reasons
 * come out in map order. The two text functions turn that summary into the lines shown before the
 * question.
 */
#include "shred/assurance_summary.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/base/last_error.h"
#include "platform/files/file_attributes.h"
#include "shred/overwrite.h"

namespace emberbox::shred {

namespace {

// Only the first error is kept: later failures set the risk again but leave item->error as it was.
void NotJudged(DWORD error, ItemAssurance* item) {
  item->risks |= platform::kShredRiskNotJudged;
  if (item->error == ERROR_SUCCESS) item->error = error;
}

// Adds a judgement (`judged`), or why it could not be made (the last error), to `item`.
void Record(bool judged, const platform::ShredAssessor::Judgement& judgement, ItemAssurance* item) {
  if (!judged) {
    // Falls back to ERROR_GEN_FAILURE when Judge failed without setting a last error, so the item
    // still has an error to show.
    NotJudged(GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_GEN_FAILURE, item);
    return;
  }
  const platform::ShredRisks risks = judgement.all();
  item->risks |= risks;
  // Each unknown file system is listed once per item, however many of its files lie on it.
  if ((risks & platform::kShredRiskUnknownFileSystem) &&
      std::find(item->unknown_file_systems.begin(), item->unknown_file_systems.end(), judgement.file_system) ==
          item->unknown_file_systems.end()) {
    item->unknown_file_systems.push_back(judgement.file_system);
  }
}

// Adds one judgement of `path`, or why it could not be made, to `item`.
void Add(const std::string& path, platform::ShredAssessor& assessor, platform::ShredAssessor::Scope scope,
         ItemAssurance* item) {
  platform::ShredAssessor::Judgement judgement;
  const bool judged = assessor.Judge(path, &judgement, scope);
  Record(judged, judgement, item);
}

}  // namespace

ItemAssurance AssessItem(const std::string& path, platform::ShredAssessor& assessor) {
  using Scope = platform::ShredAssessor::Scope;
  ItemAssurance item;
  // The item is judged as it is; a folder (never a link to one) by the files in it, or by its drive
  // when it holds none.
  platform::ShredAssessor::Judgement judgement;
  const bool judged = assessor.Judge(path, &judgement, Scope::kDriveAndFile);
  // A failed judgement, a file or a link is recorded just as it came back.
  if (!judged || !judgement.folder) {
    Record(judged, judgement, &item);
  } else {
    item.folder = true;
    std::vector<std::string> folders, files;
    std::vector<UnreadFolder> unread;
    ExpandFolders(path, folders, files, &unread);
    // What could not be read cannot be vouched for.
    for (const UnreadFolder& folder_left : unread) NotJudged(folder_left.error, &item);
    // A folder with no files found below it is judged by its drive, from the judgement of the
    // folder itself.
    if (files.empty()) Record(true, judgement, &item);
    for (const std::string& file : files) Add(file, assessor, Scope::kDriveAndFile, &item);
  }
  // Sorted here so that the names come out in order for each item.
  std::sort(item.unknown_file_systems.begin(), item.unknown_file_systems.end());
  return item;
}

AssuranceSummary AssessItems(const std::vector<std::string>& paths, platform::ShredAssessor& assessor) {
  AssuranceSummary summary;
  // (index in kAllShredRisks, detail) -> items
  std::map<std::pair<size_t, std::string>, size_t> counts;
  for (const std::string& path : paths) {
    const ItemAssurance item = AssessItem(path, assessor);
    ++summary.items;
    summary.folders.push_back(item.folder);
    if (!item.guaranteed()) ++summary.not_guaranteed;
    // The index i, not the risk value, keys the map, so reasons follow kAllShredRisks. For
    // example, two items on one unknown file system and one item on another give two reasons,
    // counted 2 and 1.
    for (size_t i = 0; i < std::size(platform::kAllShredRisks); ++i) {
      const platform::ShredRisk risk = platform::kAllShredRisks[i];
      if (!(item.risks & risk)) continue;
      if (risk == platform::kShredRiskUnknownFileSystem) {
        for (const std::string& name : item.unknown_file_systems) ++counts[{i, name}];
      } else if (risk == platform::kShredRiskNotJudged) {
        // Items that failed with the same error text share one reason.
        ++counts[{i, platform::Win32ErrorMessage(item.error)}];
      } else {
        ++counts[{i, ""}];
      }
    }
  }
  // Only counted keys exist, so no reason has 0 items.
  for (const auto& [key, items] : counts) summary.reasons.push_back({platform::kAllShredRisks[key.first], items, key.second});
  return summary;
}

std::string AssuranceReasonText(const AssuranceSummary::Reason& reason) {
  const std::string text = platform::ShredRiskText(reason.risk);
  if (reason.detail.empty()) return text;
  if (reason.risk == platform::kShredRiskUnknownFileSystem) return "unknown file system " + reason.detail + ": " + text;
  std::string detail = reason.detail;
  while (!detail.empty() && detail.back() == '.') detail.pop_back();
  return text + " (" + detail + ")";
}

std::string AssuranceSummaryText(const AssuranceSummary& summary) {
  // No reasons means every item was guaranteed, so nothing is shown.
  if (summary.reasons.empty()) return {};
  std::string text = "Overwriting may leave old data behind for " + std::to_string(summary.not_guaranteed) +
                     " of " + std::to_string(summary.items) + " item(s):";
  for (const AssuranceSummary::Reason& reason : summary.reasons) {
    // Each line starts with a CR, the break that message boxes take.
    text += "\rNot guaranteed for " + std::to_string(reason.items) + " item(s): " + AssuranceReasonText(reason) + ".";
  }
  return text;
}

}  // namespace emberbox::shred
