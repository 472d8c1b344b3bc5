// The shred assurance as 'status --json' and 'list --json' give it: for each drive with a bin and for
// each item, whether overwriting in place is guaranteed to destroy the old data, and if not, why.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/files/shred_assurance.h"
#include "shred/assurance_summary.h"

namespace emberbox::cli {

// {"guaranteed": true|false, "reasons": ["copy-on-write", ...]} (platform::ShredRiskName), with
// "unknown_file_systems": [NAME, ...] when a reason is "unknown-file-system" and "error": TEXT (why
// it could not be examined) when one is "not-judged".
nlohmann::ordered_json AssuranceJson(const shred::ItemAssurance& assurance);

// One object per fixed drive: {"drive": "C:", "file_system": NAME (null when unknown), "guaranteed",
// "reasons" (and their details, as above), "discards": true when its device takes discards,
// "discards_at_once": true when the file system passes them on as it frees}.
nlohmann::ordered_json DrivesAssuranceJson(platform::ShredAssessor& assessor);

}  // namespace emberbox::cli
