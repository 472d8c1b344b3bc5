#include "shred/assurance_summary.h"

#include "platform/files/file_attributes.h"
#include "shred/overwrite.h"

namespace emberbox::shred {

platform::ShredRisks AssessItem(const std::string& path, platform::ShredAssessor& assessor) {
  platform::ShredAssessor::Judgement judgement;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                      !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  if (!folder) return assessor.Judge(path, &judgement) ? judgement.all() : 0;
  std::vector<std::string> folders, files;
  ExpandFolders(path, folders, files);
  if (files.empty()) return assessor.Judge(path, &judgement) ? judgement.drive : 0;
  platform::ShredRisks risks = 0;
  for (const std::string& file : files) {
    if (assessor.Judge(file, &judgement)) risks |= judgement.all();
  }
  return risks;
}

AssuranceSummary AssessItems(const std::vector<std::string>& paths, platform::ShredAssessor& assessor) {
  AssuranceSummary summary;
  std::vector<size_t> counts(std::size(platform::kAllShredRisks));
  for (const std::string& path : paths) {
    const platform::ShredRisks risks = AssessItem(path, assessor);
    ++summary.items;
    if (risks) ++summary.not_guaranteed;
    for (size_t i = 0; i < counts.size(); ++i) {
      if (risks & platform::kAllShredRisks[i]) ++counts[i];
    }
  }
  for (size_t i = 0; i < counts.size(); ++i) {
    if (counts[i]) summary.reasons.push_back({platform::kAllShredRisks[i], counts[i]});
  }
  return summary;
}

std::string AssuranceSummaryText(const AssuranceSummary& summary) {
  if (summary.reasons.empty()) return {};
  std::string text = "Overwriting may leave old data behind for " + std::to_string(summary.not_guaranteed) +
                     " of " + std::to_string(summary.items) + " item(s):";
  for (const AssuranceSummary::Reason& reason : summary.reasons) {
    text += "\rNot guaranteed for " + std::to_string(reason.items) + " item(s): " +
            platform::ShredRiskText(reason.risk) + ".";
  }
  return text;
}

}  // namespace emberbox::shred
