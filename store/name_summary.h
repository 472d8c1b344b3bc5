// The summary of a bin folder's stored names in use, "names.shr" beside the index file: what a send
// would otherwise learn by reading the whole folder and the whole index, so that one more send costs
// the same into a bin of any size.
//
// It holds, per drive letter and extension (folded), the counters in use (by an entry of the folder or
// by a pair of the index), and how far the index was read (a mark, see store/pair_writer.h: what
// follows it is read on top, and a compaction that moved it makes the index read whole). It is trusted
// only while the bin folder's stamps are the ones it records and those are older than the moment the
// summary was begun ("racily clean": a change in the same tick of the file system's clock as the
// recorded stamps could leave them as they were, so stamps not older than the summary prove nothing).
// Anything else (a summary cut short, altered, stale or racy) is not trusted and the folder is read.
//
// A summary is only ever a hint for the choice of a name: the move into the bin refuses to replace
// (store/file_services.h), so a name it wrongly thinks free costs a retry, never an item.
//
// Text, one record a line: a header, the folder's stamps, the moment the summary was begun, the index
// mark, the counters in use per key, and a check sum of everything before it. Written in place under
// the index's writers' lock (renaming a new file into the folder would change the folder's own
// stamps); a rewrite first spoils the header, so a writer killed halfway leaves a summary no reader
// trusts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/windef.h"
#include "platform/files/change_stamps.h"

namespace emberbox::store {

// What a writer of the index has read of it: the file up to `read_to`, whose last bytes are `anchor`;
// `odd` when an odd number of lines lie before it, `open_line` when a line without its line break
// follows.
struct IndexMark {
  std::uint64_t read_to = 0;
  bool odd = false;
  bool open_line = false;
  std::string anchor;
  bool operator==(const IndexMark&) const = default;
};

// Counters first..last, all in use.
struct CounterRange {
  std::uint64_t first = 0, last = 0;
  bool operator==(const CounterRange&) const = default;
};

// The largest counter a stored name has (nine digits).
inline constexpr std::uint64_t kLargestCounter = 999999999;

struct NameSummary {
  IndexMark index;
  // Per key (the folded drive letter and the folded extension with its dot, "c.txt", "d"): the
  // counters in use, ascending, not touching.
  std::map<std::string, std::vector<CounterRange>> used;
  bool operator==(const NameSummary&) const = default;
};

// The text of a summary for folder stamps `folder`, begun at `begun`.
std::string FormatNameSummary(const NameSummary& summary, const platform::ChangeStamps& folder, std::int64_t begun);

// Reads summary text: false for anything but a whole, well-formed summary whose counters a chooser
// can hold in little memory: no more than kMostSparseCounters of them at or above kDenseCounters, and
// the largest counters below it, summed over the keys, no more than kMostDenseCounters.
inline constexpr std::uint64_t kDenseCounters = 1ull << 24;
inline constexpr std::uint64_t kMostSparseCounters = 1 << 16;
inline constexpr std::uint64_t kMostDenseCounters = 1ull << 26;
bool ParseNameSummary(std::string_view text, NameSummary* summary, platform::ChangeStamps* folder,
                      std::int64_t* begun);

// The summary file of one bin folder ("c:\EMBERIZE"). Every call is made under the index's writers'
// lock.
class NameSummaryFile {
 public:
  explicit NameSummaryFile(const std::string& bin_folder);
  ~NameSummaryFile();
  NameSummaryFile(const NameSummaryFile&) = delete;
  NameSummaryFile& operator=(const NameSummaryFile&) = delete;

  // The summary, true when it can be trusted, with the folder's stamps (those it records, which are
  // the folder's now) and the moment it was begun.
  bool Load(NameSummary* summary, platform::ChangeStamps* folder, std::int64_t* begun);

  // Spoils the summary (making it first when there is none, which changes the folder's stamps; that
  // is done before any are read) and tells the file system's stamp of that moment. False when the file
  // cannot be made or written.
  bool Begin(std::int64_t* begun);

  // Writes `summary` for the folder stamps `folder`, read after the Begin that told `begun`.
  bool Save(const NameSummary& summary, const platform::ChangeStamps& folder, std::int64_t begun);

 private:
  bool Open();

  std::string path_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

}  // namespace emberbox::store
