/*
 * Keeps names end to end in text_, each followed by a NUL, and their offsets plus 2 in the
 * power-of-two slots_ table, probed linearly from a hash that folds ASCII case. Because of that
 * hash, every case form of a name lies on one probe run. Add and Remove match exact bytes, while
 * Contains and Smallest match ignoring case over that same run. Rebuild drops removal marks and
 * their text.
 */
#include "platform/files/name_table.h"

#include <algorithm>

#include "platform/files/paths.h"

namespace emberbox::platform {

void NameTable::Reserve(size_t count) {
  // Grows when one name more than count would fill past three quarters of the slots; with no slots
  // yet, any count rebuilds.
  if ((count + 1) * 4 > slots_.size() * 3) Rebuild(count);
  text_.reserve(text_.size() + (count - std::min(count, count_)) * 16);  // names are mostly short
}

void NameTable::Rebuild(size_t count) {
  // Doubles until three quarters of the slots hold count plus one: count 12 needs 52 > 48, so 16
  // becomes 32.
  size_t size = 16;
  while (size * 3 < (count + 1) * 4) size *= 2;
  std::string text;
  text.reserve(text_.size() - dead_);
  std::vector<std::uint32_t> slots(size, kEmpty);
  const size_t mask = size - 1;
  ForEach([&](std::string_view name) {
    size_t at = IgnoreCaseHash{}(name) & mask;
    while (slots[at] != kEmpty) at = (at + 1) & mask;
    slots[at] = static_cast<std::uint32_t>(text.size() + 2);
    text.append(name);
    text.push_back('\0');
  });
  text_ = std::move(text);
  slots_ = std::move(slots);
  filled_ = count_;
  dead_ = 0;
}

void NameTable::Add(std::string_view name) {
  if ((filled_ + 1) * 4 > slots_.size() * 3) Rebuild(count_ * 2);
  const size_t mask = slots_.size() - 1;
  size_t at = IgnoreCaseHash{}(name) & mask;
  size_t free = SIZE_MAX;
  for (; slots_[at] != kEmpty; at = (at + 1) & mask) {
    if (slots_[at] == kRemoved) {
      // The first removed mark on the run is remembered for reuse, but the run is still walked to
      // its end to find an exact duplicate.
      if (free == SIZE_MAX) free = at;
    } else if (At(slots_[at]) == name) {
      return;
    }
  }
  if (free == SIZE_MAX) {
    free = at;
    // Only a fresh empty slot adds to filled_; a reused mark was counted already.
    ++filled_;
  }
  slots_[free] = static_cast<std::uint32_t>(text_.size() + 2);
  text_.append(name);
  text_.push_back('\0');
  ++count_;
}

bool NameTable::AddNew(std::string_view name) {
  if (Contains(name)) return false;
  Add(name);
  return true;
}

void NameTable::Remove(std::string_view name) {
  if (slots_.empty()) return;
  const size_t mask = slots_.size() - 1;
  for (size_t at = IgnoreCaseHash{}(name) & mask; slots_[at] != kEmpty; at = (at + 1) & mask) {
    if (slots_[at] != kRemoved && At(slots_[at]) == name) {
      // Marked, not emptied: an empty slot would cut short the probe runs of names placed after
      // it.
      slots_[at] = kRemoved;
      --count_;
      dead_ += name.size() + 1;
      // The text of removed names is given back once it is most of the buffer.
      if (dead_ > 4096 && dead_ * 2 > text_.size()) Rebuild(count_);
      return;
    }
  }
}

bool NameTable::Contains(std::string_view name) const {
  if (slots_.empty()) return false;
  const size_t mask = slots_.size() - 1;
  for (size_t at = IgnoreCaseHash{}(name) & mask; slots_[at] != kEmpty; at = (at + 1) & mask) {
    if (slots_[at] != kRemoved && EqualsIgnoreCase(At(slots_[at]), name)) return true;
  }
  return false;
}

std::string NameTable::Smallest(std::string_view name) const {
  std::string_view best;
  bool found = false;
  if (slots_.empty()) return {};
  const size_t mask = slots_.size() - 1;
  for (size_t at = IgnoreCaseHash{}(name) & mask; slots_[at] != kEmpty; at = (at + 1) & mask) {
    if (slots_[at] == kRemoved) continue;
    std::string_view candidate = At(slots_[at]);
    // The whole run is scanned for the byte-wise least match: 'C7.txt' beats 'c7.txt' because 'C'
    // is 0x43 and 'c' is 0x63.
    if (EqualsIgnoreCase(candidate, name) && (!found || candidate < best)) {
      best = candidate;
      found = true;
    }
  }
  return std::string(best);
}

}  // namespace emberbox::platform
