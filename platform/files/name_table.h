// A set of names (a folder's entries, a bin's stored paths) looked up ignoring case, kept compact: the
// names lie end to end in one buffer and are found through an open-addressing table of their offsets,
// so 50,000 names cost a few allocations rather than 50,000. Names that differ only in case are kept side
// by side; an exact name is kept once. Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace emberbox::platform {

class NameTable {
 public:
  // Makes room for `count` names without growing.
  void Reserve(size_t count);
  // Adds `name` unless that exact name is there already.
  void Add(std::string_view name);
  // Adds `name` unless a name equal to it ignoring case is there; true when it was added.
  bool AddNew(std::string_view name);
  // Removes that exact name, when it is there.
  void Remove(std::string_view name);

  // True when a name equal to `name` ignoring case is there.
  bool Contains(std::string_view name) const;
  // The name equal to `name` ignoring case that comes first in byte order; empty when there is none.
  std::string Smallest(std::string_view name) const;
  // Calls `visit(std::string_view)` for each name, in no order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (std::uint32_t slot : slots_) {
      if (slot > kRemoved) visit(At(slot));
    }
  }
  size_t size() const { return count_; }

 private:
  static constexpr std::uint32_t kEmpty = 0, kRemoved = 1;  // else the name's offset + 2

  std::string_view At(std::uint32_t slot) const { return std::string_view(text_.data() + slot - 2); }
  // Rebuilds the table with room for `count` names, leaving out removed names' text.
  void Rebuild(size_t count);

  std::string text_;                 // each name followed by a NUL
  std::vector<std::uint32_t> slots_;  // a power of two in size, or empty
  size_t count_ = 0;                 // names there
  size_t filled_ = 0;                // slots not empty (names and removed marks)
  size_t dead_ = 0;                  // bytes of text_ of removed names
};

}  // namespace emberbox::platform
