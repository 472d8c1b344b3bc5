// The one writer of index files: the pairs of a send, each one written before its item is moved.
//
// Under the index's writers' lock the pair is written first and the item moved after it, so an item
// never lies in the bin without its way back, whatever moment the process dies at. A pair whose move
// fails is cut off again; a pair whose process died before the move names an item that is not there,
// which every reader skips and the next compaction drops.
// Readers stop at a NUL byte; the writer cuts the file at one before it appends, so that every pair it
// writes is one the readers see.
//
// A stored name may be handed out only while no pair names it: a pair whose item left the bin
// (restored, shredded, dragged out, or never moved in) stays until the next compaction, and a new item
// under its name would be listed, and restored, as the old one. So the writer tells its caller every
// stored name its index file names: all of them at the first pair, afterwards only what other
// processes appended since. What it read is checked each time by its last bytes, which must still lie
// where they lay: a compaction that dropped anything before them has moved them, and then the whole
// file is read again. That costs one read of the index per send and a read of a few hundred bytes per
// item.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/windef.h"
#include "store/index_file.h"
#include "store/name_summary.h"

namespace emberbox::store {

// Told each stored name (the last component of a stored path) the index file names.
using StoredNameSink = std::function<void(std::string_view stored_name)>;

class PairWriter {
 public:
  explicit PairWriter(std::string index_path) : index_path_(std::move(index_path)) {}
  ~PairWriter() { End(); }
  PairWriter(const PairWriter&) = delete;
  PairWriter& operator=(const PairWriter&) = delete;

  // Takes the writers' lock, opens the index file and tells `taken` every stored name the file names
  // that it was not told yet (by this writer). False (and nothing held) when the lock cannot be had in
  // time or the file is missing or cannot be opened or read: no pair may be written then.
  //
  // `resume`, when given, is called once the lock is held and the file opened, before it is read,
  // when this writer has read nothing of it yet; a mark it returns (true) is what an earlier writer
  // read and told of (store/name_summary.h), and only what follows it is read, as when this writer
  // had read it. It may ask Holds whether the file still is as that writer read it.
  using Resume = std::function<bool(IndexMark* mark)>;
  bool Begin(const StoredNameSink& taken = {}, const Resume& resume = {});

  // True while the open file holds, at `mark`, the bytes the mark was taken after: nothing before it
  // was cut off or rewritten since (a compaction, a rewrite by other hands).
  bool Holds(const IndexMark& mark) const;

  // What this writer has read of the file, its own pairs included; valid while it holds the lock.
  const IndexMark& mark() const { return seen_; }

  // Writes the pair (trimmed), each line followed by CR LF, in one write at the end of the file; a
  // last line left without its CR LF or without its partner is ended first, so the pair stays a pair.
  // False when it could not be written: the file is then as it was.
  bool Append(std::string_view original_path, std::string_view stored_path);

  // Cuts the file back to what it was before the last Append.
  bool Retract();

  // Closes the file and releases the lock.
  void End();

 private:
  // What of the file this writer has read (see IndexMark).
  using Seen = IndexMark;

  bool Learn(const StoredNameSink& taken);
  bool ReadFrom(std::uint64_t offset, std::uint64_t size, std::string* text) const;

  std::string index_path_;
  std::unique_ptr<IndexWriteLock> lock_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool known_ = false;
  Seen seen_;
  Seen before_append_;
  std::uint64_t append_at_ = 0;
  bool at_end_ = false;     // the file's pointer is at its end, `end_`, where this writer left it
  std::uint64_t end_ = 0;
};

}  // namespace emberbox::store
