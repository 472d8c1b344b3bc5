// The stored names of one bin folder: drive letter, counter and extension ("C1.doc", "d1.Pictures",
// "C2"), the counter being the smallest n >= 1 whose name nothing in the folder has yet.
//
// The folder's names are read once, when the chooser is made; the names it hands out and that are
// then used are added with Taken. A name is free only when no entry of any kind has it (a file of any
// date, a folder, a link), compared ignoring case, because a move into the bin replaces what it meets.
// Each choice costs a few lookups in memory, whatever the bin holds.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace emberbox::intake {

// The extension a stored name keeps: the last component's part from its last dot on ("" without).
std::string_view StoredExtension(std::string_view path);

class StoredNames {
 public:
  // Reads `bin_folder` ("c:\EMBERIZE"); a folder that cannot be read starts empty.
  explicit StoredNames(const std::string& bin_folder);

  // The stored name for an item whose path is `path` (its first character is the drive letter).
  std::string Choose(std::string_view path);
  // Records that `name` now exists in the folder.
  void Taken(std::string_view name);

 private:
  // The counters in use for one drive letter and extension: a bit per counter up to the largest seen
  // below kDense, a set for the rare ones above.
  struct Counters {
    static constexpr unsigned long kDense = 1ul << 24;
    std::vector<bool> dense;
    std::unordered_set<unsigned long> sparse;
    bool Has(unsigned long counter) const {
      return counter < kDense ? counter < dense.size() && dense[counter] : sparse.count(counter) > 0;
    }
    void Add(unsigned long counter);
  };
  // Counters in use, per folded drive letter and extension.
  std::unordered_map<std::string, Counters> used_;
  // The smallest counter that may still be free, per key.
  std::unordered_map<std::string, unsigned long> lowest_;
};

}  // namespace emberbox::intake
