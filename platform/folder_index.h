// Inside the platform: the names of recently searched host folders, indexed ignoring case, so that
// looking up a name that does not exist under its exact spelling does not read the whole folder each
// time (a bin of 50,000 items would otherwise cost 50,000 entries per new name).
//
// The index is kept exact with inotify: every creation, deletion and rename in a watched folder, by
// any process, is applied before the next lookup; a lost event (queue overflow), a folder moved or
// deleted, or a fork drops what is known. When a folder cannot be watched it is read as before.
// Thread-safe.
#pragma once

#include <string>

namespace emberbox::platform {

// The entry of host folder `folder` equal to `name` ignoring case (the first in byte order when
// several are); empty when there is none or the folder cannot be read.
std::string FindIgnoringCase(const std::string& folder, const std::string& name);

}  // namespace emberbox::platform
