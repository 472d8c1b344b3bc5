// Files of the Linux desktop's integrations that must never be seen half-written: a launcher the
// desktop's file manager watches, an icon it draws.
//
// Thread-safe; across processes the last writer wins, and a reader sees one whole text or the other.
#pragma once

#include <sys/types.h>

#include <string>

namespace emberbox::desktop {

// Writes `text` to `path` whole or not at all: a temporary file beside it, flushed, given `mode`,
// renamed over it; the folders above are made when missing. A link at `path` is written through (its
// target gets the new text). False with a message when it cannot; the temporary file is gone then.
bool ReplaceFile(const std::string& path, const std::string& text, mode_t mode, std::string* error);

// Makes `folder` and the folders above it that are missing (0755). False when one cannot be made.
bool MakeFolders(const std::string& folder);

// The text of the file at `path`; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* text);

}  // namespace emberbox::desktop
