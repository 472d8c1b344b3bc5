// The overwrite engine: one pass over one file, and the expansion of folders into the files and
// folders below them. The shred run is built from these.
#pragma once

#include <string>
#include <vector>

#include "platform/base/windef.h"
#include "platform/files/file_handle.h"

namespace emberbox::shred {

// The block every pass writes again and again.
inline constexpr DWORD kOverwriteBlockSize = 1024;

// The prefix of the long form of a path ("\\?\C:\..."), which has no MAX_PATH limit.
inline constexpr char kLongPathPrefix[] = "\\\\?\\";

// Overwrites the whole content of the existing file `path` once with `fill_byte`, from offset 0 to its
// end, block by block, and leaves its length, name, attributes and times as they were (the last-write
// time excepted). True only when every byte was written and has reached the disk. False, with the
// reason as the last error (GetLastError), when the file cannot be opened for writing without sharing
// (missing, in use, read-only, a link or other special file), when its position or size cannot be
// read, on a short write or any other failure; the blocks written before it stay written. Shows the
// busy cursor meanwhile.
bool OverwriteFile(const std::string& path, BYTE fill_byte);

// One file of a shred run, opened once for all of its steps: its passes, the read back, the
// truncation and its new dates (each as the path-taking function of the same name does it), and
// the delete of its name (handle(), platform::DeleteOpenFile). Opened for reading, writing and deleting
// without sharing, never created, never through a link; closed by Close or at its end.
class ShredFile {
 public:
  // Opens `path`; is_open() says whether it could be, with the reason as the last error.
  explicit ShredFile(const std::string& path);
  ~ShredFile() { Close(); }
  ShredFile(const ShredFile&) = delete;
  ShredFile& operator=(const ShredFile&) = delete;

  bool is_open() const { return file_ != INVALID_HANDLE_VALUE; }
  HANDLE handle() const { return file_; }

  // How a pass reaches the disk: flushed before Pass returns, or later by the caller (a flush of the
  // file's file system, platform::FileSystemFlush) before anything is done that relies on it.
  enum class Flush { kNow, kLater };
  bool Pass(BYTE fill_byte, Flush flush = Flush::kNow);  // as OverwriteFile
  bool Verify(BYTE fill_byte, platform::ReadBackMethod* method, ULONGLONG* mismatch_at);  // as VerifyFill
  // Cuts the file to length 0 and gives it the three times `stamp`; false when either failed.
  bool TruncateAndDate(const FILETIME& stamp);
  // Closes the file (nothing when it is not open); false with the last error when the close failed.
  bool Close();

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

// Reads the existing file `path` back from the device (platform::ReadBackFill: past the page cache) and
// checks that it holds `fill_byte` from its start to its end, as the last pass left it. True when every
// byte matched; false with ERROR_CRC when one did not, *mismatch_at (optional) its offset, or with the
// error of the open or the read. *method (optional) says how the device was read.
bool VerifyFill(const std::string& path, BYTE fill_byte, platform::ReadBackMethod* method, ULONGLONG* mismatch_at);

// A folder that ExpandFolders could not read, and why.
struct UnreadFolder {
  std::string path;  // with its final backslash
  DWORD error;       // the Win32 error of the read
};

// True for attributes of a folder a walk enters: the folder bit without the reparse bit. A link to a
// folder carries both and is an entry of its own, never entered: through it a walk would leave the
// folders it was given, or, through a link to the folder itself or one above it, never end.
inline bool IsFolderToEnter(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Adds `start_folder` (when not empty, with a final backslash) to `folders`, then expands every entry
// of `folders`, the ones it adds included, breadth-first: each folder's subfolders are appended to
// `folders` (with a final backslash) and its files to `files`. Hidden and system entries are included;
// only "." and ".." are skipped. A path that would reach MAX_PATH (a folder's with the "*.*" of its
// search) is given in the long form. A folder that cannot be read adds nothing, and is added to
// `unread` when given. A link is listed as a file, never entered (IsFolderToEnter).
void ExpandFolders(std::string start_folder, std::vector<std::string>& folders, std::vector<std::string>& files,
                   std::vector<UnreadFolder>* unread = nullptr);

}  // namespace emberbox::shred
