// The overwrite engine: one pass over one file, and the expansion of folders into the files and
// folders below them. The shred run is built from these.
#pragma once

#include <string>
#include <vector>

#include "platform/windef.h"

namespace emberbox::shred {

// The block every pass writes again and again.
inline constexpr DWORD kOverwriteBlockSize = 1024;

// Overwrites the whole content of the existing file `path` once with `fill_byte`, from offset 0 to its
// end, block by block, and leaves its length, name, attributes and times as they were (the last-write
// time excepted). True only when every byte was written and has reached the disk. False when the file
// cannot be opened for writing without sharing (missing, in use, read-only, a link), on a short write
// or any other failure; the blocks written before it stay written. Shows the busy cursor meanwhile.
bool OverwriteFile(const std::string& path, BYTE fill_byte);

// Adds `start_folder` (when not empty, with a final backslash) to `folders`, then expands every entry
// of `folders`, the ones it adds included, breadth-first: each folder's subfolders are appended to
// `folders` (with a final backslash) and its files to `files`. Hidden and system entries are included;
// only "." and ".." are skipped. A folder that cannot be read adds nothing. A link is listed as a file,
// never entered: a link to a folder would otherwise lead the run outside the folders it was given.
void ExpandFolders(std::string start_folder, std::vector<std::string>& folders, std::vector<std::string>& files);

}  // namespace emberbox::shred
