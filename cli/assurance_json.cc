#include "cli/assurance_json.h"

#include <cctype>

#include "store/bin_folders.h"

namespace emberbox::cli {

nlohmann::ordered_json AssuranceJson(platform::ShredRisks risks) {
  nlohmann::ordered_json reasons = nlohmann::ordered_json::array();
  for (platform::ShredRisk risk : platform::kAllShredRisks) {
    if (risks & risk) reasons.push_back(platform::ShredRiskName(risk));
  }
  return {{"guaranteed", risks == 0}, {"reasons", reasons}};
}

nlohmann::ordered_json DrivesAssuranceJson(platform::ShredAssessor& assessor) {
  nlohmann::ordered_json drives = nlohmann::ordered_json::array();
  for (char letter : store::GetFixedDrives()) {
    const std::string root = std::string(1, letter) + ":\\";
    platform::ShredAssessor::Judgement judgement;
    nlohmann::ordered_json drive = {{"drive", std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))) + ":"}};
    const platform::ShredRisks risks = assessor.Judge(root, &judgement, platform::ShredAssessor::Scope::kDriveOnly) ? judgement.drive
                                                                         : platform::ShredRisks{platform::kShredRiskUnknownDrive};
    drive.update(AssuranceJson(risks));
    drive["discards"] = judgement.accepts_discards;
    drive["discards_at_once"] = judgement.passes_discards;
    drives.push_back(std::move(drive));
  }
  return drives;
}

}  // namespace emberbox::cli
