// A folder's ".hidden" file: the names, one a line, that the Linux desktop's file managers do not show
// (GLib reads it, hence Nautilus, Nemo and the other GTK file managers, and so does Dolphin). The
// platform's hidden attribute keeps it: setting the attribute lists the entry's name there, clearing
// it takes the name out (file_attributes.h).
//
// The file is replaced whole and atomically (a temporary file in the folder, renamed over it, with the
// old file's permissions), under a lock on the folder that every process of the platform takes, so
// two changes at once both hold. Lines the platform did not write stay as they are, in their order.
//
// Thread-safe.
#pragma once

#include <string>

namespace emberbox::platform {

inline constexpr char kHiddenListName[] = ".hidden";

// Lists `name` in the ".hidden" file of host folder `folder` (`hidden`), or takes it out. Nothing is
// written when the file already says so; a file left empty is removed. False when the file cannot be
// read or written (the folder is not writable, or `name` holds a line break and cannot be listed).
bool ListHiddenName(const std::string& folder, const std::string& name, bool hidden);

// True when the ".hidden" file of `folder` lists `name`.
bool IsListedHidden(const std::string& folder, const std::string& name);

}  // namespace emberbox::platform
