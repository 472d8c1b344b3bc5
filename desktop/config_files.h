// The files the Linux desktop reads for a user (menus, launchers, units of the user's service manager):
// where they live, and writing one whole or not at all.
//
// These are host files of the person's own desktop, outside every drive's bin; they are named by host
// paths. Thread-safe.
#pragma once

#include <sys/types.h>

#include <string>

namespace emberbox::desktop {

// $XDG_DATA_HOME and $XDG_CONFIG_HOME, or their defaults below $HOME (~/.local/share, ~/.config). A
// value that is not an absolute path is ignored, as the base-directory rules say.
std::string DataHome();
std::string ConfigHome();

// The real path of this program, as the kernel knows it; "emberbox" when it cannot be read.
std::string ThisProgram();

// True when something, a dangling link included, has the name `path`.
bool Exists(const std::string& path);

// The whole of `path`. False when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* text);

// Makes `folder` and the folders above it (0755). False when one cannot be made.
bool MakeFolders(const std::string& folder);

// Writes `text` to `path` whole or not at all: a temporary file beside it, flushed, given `mode`, and
// renamed over it; the temporary file is removed on failure. Missing folders above are made. A link at
// `path` (a managed dotfile) is written through: its target gets the new text. False with the reason.
bool WriteFileAtomically(const std::string& path, const std::string& text, mode_t mode, std::string* error);

}  // namespace emberbox::desktop
