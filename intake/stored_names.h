// The stored names of one bin folder: drive letter, counter and extension ("C1.doc", "d1.Pictures",
// "C2"), the counter being the smallest n >= 1 whose name nothing in the folder has yet.
//
// The chooser learns the names in use from a read of the folder (ReadFolder) or from the folder's
// summary (Import, see store/name_summary.h); the names it hands out and that are then used, and
// those the index names, are added with Taken. A name is free only when no entry of any kind has it (a
// file of any date, a folder, a link), compared ignoring case. Each choice costs a few lookups in
// memory, whatever the bin holds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/name_summary.h"

namespace emberbox::intake {

// The extension a stored name keeps: the last component's part from its last dot on ("" without).
std::string_view StoredExtension(std::string_view path);

class StoredNames {
 public:
  StoredNames() = default;
  // Reads `bin_folder` ("c:\EMBERIZE"), as ReadFolder does.
  explicit StoredNames(const std::string& bin_folder) { ReadFolder(bin_folder); }

  // Adds the names of `bin_folder`'s entries; a folder that cannot be read adds none.
  void ReadFolder(const std::string& bin_folder);

  // The stored name for an item whose path is `path` (its first character is the drive letter).
  std::string Choose(std::string_view path);
  // Records that `name` now exists in the folder.
  void Taken(std::string_view name);

  // The counters in use, per key, as a summary holds them; and taking them back from one.
  std::map<std::string, std::vector<store::CounterRange>> Export() const;
  void Import(const std::map<std::string, std::vector<store::CounterRange>>& used);

 private:
  // The counters in use for one drive letter and extension: a bit per counter up to the largest seen
  // below kDenseCounters, a set for the rare ones above.
  struct Counters {
    std::vector<std::uint64_t> dense;
    std::unordered_set<std::uint64_t> sparse;
    bool Has(std::uint64_t counter) const {
      return counter < store::kDenseCounters
                 ? counter / 64 < dense.size() && (dense[counter / 64] >> (counter % 64) & 1)
                 : sparse.count(counter) > 0;
    }
    void Add(std::uint64_t counter);
    void AddRange(std::uint64_t first, std::uint64_t last);
  };
  // Counters in use, per folded drive letter and extension.
  std::unordered_map<std::string, Counters> used_;
  // The smallest counter that may still be free, per key.
  std::unordered_map<std::string, std::uint64_t> lowest_;
};

}  // namespace emberbox::intake
