// Inside the platform: the names of recently searched host folders, indexed ignoring case, so that
// looking up a name that does not exist under its exact spelling does not read the whole folder each
// time (a bin of 50,000 items would otherwise cost 50,000 entries per new name).
//
// Reading a folder's names through the index (ListFolderNames, FindFolderNamesIgnoringCase) watches it
// too, so one read serves every later lookup of the process.
//
// The index is kept exact with inotify: every creation, deletion and rename in a watched folder, by
// any process, is applied before the next lookup; a lost event (queue overflow), a folder moved or
// deleted, or a fork drops what is known. When a folder cannot be watched it is read as before.
// Thread-safe.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace emberbox::platform {

// The entry of host folder `folder` equal to `name` ignoring case (the first in byte order when
// several are); empty when there is none or the folder cannot be read.
std::string FindIgnoringCase(const std::string& folder, const std::string& name);

// Every entry name of host folder `folder` but "." and "..", in no order. False (errno set) when the
// folder cannot be read.
bool ListFolderNames(const std::string& folder, std::vector<std::string>* names);

// Calls `visit` with every entry name of host folder `folder` but "." and "..", in no order, under the
// index's lock: `visit` must not call back into the platform's file functions. False (errno set) when
// the folder cannot be read.
bool VisitFolderNames(const std::string& folder, const std::function<void(std::string_view)>& visit);

// For each of `names`, whether host folder `folder` holds an entry equal to it ignoring case, all seen
// at one moment. False (errno set) when the folder cannot be read.
bool FindFolderNamesIgnoringCase(const std::string& folder, const std::vector<std::string_view>& names,
                                 std::vector<bool>* found);

}  // namespace emberbox::platform
