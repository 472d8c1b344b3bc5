// The index file "info.shr" of a bin folder: where each binned item came from.
//
// ANSI text, CR LF after every line, no header. Lines form pairs: the item's original path, then its
// stored path inside the bin folder. Readers split lines at CR, LF or CR LF, stop at a NUL byte, and
// ignore a last line without a partner. A pair is live while its stored item exists.
//
// Writers of one index file (appending through pair_writer.h, compacting) are serialised across
// threads and processes by the index's named mutex; readers take no lock: an append is one write, and
// a compaction replaces the file by an atomic rename, so a reader sees either the old or the new file,
// whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/windef.h"

namespace emberbox::store {

// Whether a line of index text ends with its line break; only a last line may not.
enum class LineBreak { kPresent, kMissing };

// The one rule every reader and the writer split index text by: lines end at CR, LF or CR LF, and the
// text ends at its first NUL byte. Calls `visit(line, end, line_break)` for each line in order: `line` a
// view into `text` without its line break, `end` the offset just after the break (after the line when it
// has none), `line_break` kMissing only for a last line without a break.
template <typename Visit>
void ForEachIndexLine(std::string_view text, Visit visit) {
  if (size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* p = begin; p < end;) {
    const char* stop = p;
    while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
    const std::string_view line(p, static_cast<size_t>(stop - p));
    if (stop == end) {
      visit(line, text.size(), LineBreak::kMissing);
      break;
    }
    p = stop + (*stop == '\r' && stop + 1 < end && stop[1] == '\n' ? 2 : 1);
    visit(line, static_cast<size_t>(p - begin), LineBreak::kPresent);
  }
}

// Splits index text into lines by that rule: views into `text`.
std::vector<std::string_view> SplitIndexText(std::string_view text);

// The lines of one index file, as views into its text, which this holds (moving it keeps them valid).
struct IndexLines {
  struct Text {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
  } text;
  std::vector<std::string_view> lines;
};

// Loads all lines of an index file. False when it cannot be read (missing, locked, unreadable).
bool LoadIndexLines(const std::string& index_path, IndexLines* index);

// Removes leading and trailing blanks and control characters, as every path taken from outside is.
std::string TrimPath(std::string_view path);

// Holds the writers' lock of one index file for its lifetime. The lock is waited for no longer than the
// index lock timeout: a writer that holds it longer is stopped or hung (no writer holds it across a
// question or a message box), and then the work that wanted it is not done rather than waiting forever.
class IndexWriteLock {
 public:
  explicit IndexWriteLock(const std::string& index_path);
  ~IndexWriteLock();
  IndexWriteLock(const IndexWriteLock&) = delete;
  IndexWriteLock& operator=(const IndexWriteLock&) = delete;

  bool held() const { return held_; }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

// The longest wait for an index's writers' lock (30 seconds unless set); returns the one it replaces.
std::chrono::milliseconds SetIndexLockTimeout(std::chrono::milliseconds timeout);

// Rewrites one index file keeping only its live pairs, byte for byte the kept lines each followed by
// CR LF. The new content goes to a temporary file in the same folder, is flushed to the disk and
// renamed over the index, so an interruption at any point leaves the old or the new index whole.
// False when the file was left as it was (missing, unreadable, or the rewrite failed).
bool CompactIndexFile(const std::string& index_path);

// Compacts the index file of every fixed drive. Nothing is reported.
void CompactIndexFiles();

// The size of the file at `path`; -1 when it is missing or a folder.
std::int64_t GetStoredItemSize(const std::string& path);

}  // namespace emberbox::store
