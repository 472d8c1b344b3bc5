/*
 * Renders shred assurance as ordered JSON, so keys come out in the order they are inserted.
 * AssuranceJson turns an item's risk bits into a guaranteed flag and a list of reason names, and
 * adds details only for the risks that carry them. DrivesAssuranceJson judges each fixed drive's
 * root on its own, builds an assurance from that judgement or from its failure, and merges
 * AssuranceJson's keys into the drive's object.
 */
#include "cli/assurance_json.h"

#include <cctype>

#include "platform/base/last_error.h"
#include "store/bin_folders.h"

namespace emberbox::cli {

nlohmann::ordered_json AssuranceJson(const shred::ItemAssurance& assurance) {
  nlohmann::ordered_json reasons = nlohmann::ordered_json::array();
  for (platform::ShredRisk risk : platform::kAllShredRisks) {
    // Reasons follow the order of kAllShredRisks, whatever order the bits were set in.
    if (assurance.risks & risk) reasons.push_back(platform::ShredRiskName(risk));
  }
  nlohmann::ordered_json out = {{"guaranteed", assurance.guaranteed()}, {"reasons", reasons}};
  if (assurance.risks & platform::kShredRiskUnknownFileSystem) out["unknown_file_systems"] = assurance.unknown_file_systems;
  if (assurance.risks & platform::kShredRiskNotJudged) out["error"] = platform::Win32ErrorMessage(assurance.error);
  return out;
}

nlohmann::ordered_json DrivesAssuranceJson(platform::ShredAssessor& assessor) {
  nlohmann::ordered_json drives = nlohmann::ordered_json::array();
  for (char letter : store::GetFixedDrives()) {
    const std::string root = std::string(1, letter) + ":\\";
    platform::ShredAssessor::Judgement judgement;
    // The cast to unsigned char keeps toupper defined for any char value.
    nlohmann::ordered_json drive = {{"drive", std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))) + ":"}};
    shred::ItemAssurance assurance;
    if (assessor.Judge(root, &judgement, platform::ShredAssessor::Scope::kDriveOnly)) {
      assurance.risks = judgement.drive;
      if (assurance.risks & platform::kShredRiskUnknownFileSystem) assurance.unknown_file_systems = {judgement.file_system};
    } else {
      assurance.risks = platform::kShredRiskNotJudged;
      // A failed Judge that left no last error still reports ERROR_GEN_FAILURE, so "error" never
      // reads as success.
      assurance.error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_GEN_FAILURE;
    }
    drive["file_system"] = judgement.file_system.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(judgement.file_system);
    // The assurance keys land after "drive" and "file_system" and before the discard fields.
    drive.update(AssuranceJson(assurance));
    drive["discards"] = judgement.accepts_discards;
    drive["discards_at_once"] = judgement.passes_discards;
    drives.push_back(std::move(drive));
  }
  return drives;
}

}  // namespace emberbox::cli
