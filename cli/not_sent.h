// Why an item that a send was given is still in its place afterwards, for the line that tells it:
// "not sent: PATH: REASON".
#pragma once

#include <string>
#include <vector>

namespace emberbox::cli {

// The reason item `host` (an existing host path) was not sent: its drive has no bin the user can use
// (and why), the drive has no bin at all and the shred in place was not agreed to, the item lies in a
// bin already, its folder may not be changed by the user, ...; never empty.
std::string NotSentReason(const std::string& host);

// Tells on stderr each of `hosts` that is still there, with its reason. True when there was none.
bool TellNotSent(const std::vector<std::string>& hosts);

}  // namespace emberbox::cli
