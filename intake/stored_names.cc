#include "intake/stored_names.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <vector>

#include "platform/files/find_file.h"
#include "platform/files/paths.h"

namespace emberbox::intake {

namespace {

std::string Key(char letter, std::string_view extension) {
  return platform::FoldCase(std::string(1, letter)) + platform::FoldCase(extension);
}

}  // namespace

std::string_view StoredExtension(std::string_view path) {
  size_t cut = path.find_last_of("\\:");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

void StoredNames::ReadFolder(const std::string& bin_folder) {
  platform::VisitFolderNames(bin_folder, [this](std::string_view name) { Taken(name); });
}

void StoredNames::Taken(std::string_view name) {
  // Only names of the stored form can be handed out: a letter, a counter without leading zeros, and
  // nothing or one dotted extension.
  if (name.size() < 2 || !std::isalpha(static_cast<unsigned char>(name[0])) ||
      !std::isdigit(static_cast<unsigned char>(name[1])) || name[1] == '0') {
    return;
  }
  size_t end = 1;
  while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
  std::string_view extension = name.substr(end);
  // (Nor does an extension with a character no path's extension has: a name an index written by other
  // hands may hold, never one a choice could make.)
  if (!extension.empty() && (extension[0] != '.' || extension.find_first_of(".\\/:", 1) != std::string_view::npos)) {
    return;
  }
  if (end - 1 > 9) return;  // beyond any counter a bin reaches
  std::uint64_t counter = 0;
  std::from_chars(name.data() + 1, name.data() + end, counter);
  used_[Key(name[0], extension)].Add(counter);
}

void StoredNames::Counters::Add(std::uint64_t counter) {
  if (counter >= store::kDenseCounters) {
    sparse.insert(counter);
    return;
  }
  const size_t word = counter / 64;
  if (word >= dense.size()) dense.resize(std::max<size_t>(word + 1, dense.size() * 2));
  dense[word] |= std::uint64_t{1} << (counter % 64);
}

void StoredNames::Counters::AddRange(std::uint64_t first, std::uint64_t last) {
  for (std::uint64_t counter = first; counter <= last && counter < store::kDenseCounters;) {
    if (counter % 64 == 0 && last - counter >= 63 && last < store::kDenseCounters) {
      const size_t word = counter / 64;
      if (word >= dense.size()) dense.resize(std::max<size_t>(word + 1, dense.size() * 2));
      dense[word] = ~std::uint64_t{0};
      counter += 64;
    } else {
      Add(counter++);
    }
  }
  for (std::uint64_t counter = std::max(first, store::kDenseCounters); counter <= last; ++counter) sparse.insert(counter);
}

std::map<std::string, std::vector<store::CounterRange>> StoredNames::Export() const {
  std::map<std::string, std::vector<store::CounterRange>> used;
  for (const auto& [key, counters] : used_) {
    std::vector<store::CounterRange> ranges;
    auto add = [&ranges](std::uint64_t first, std::uint64_t last) {
      if (!ranges.empty() && ranges.back().last + 1 == first) {
        ranges.back().last = last;
      } else {
        ranges.push_back({first, last});
      }
    };
    // Runs of set bits, a word at a time.
    for (size_t word = 0; word < counters.dense.size(); ++word) {
      std::uint64_t bits = counters.dense[word];
      while (bits) {
        const int start = std::countr_zero(bits);
        const int length = std::countr_one(bits >> start);
        add(word * 64 + start, word * 64 + start + length - 1);
        bits = length + start >= 64 ? 0 : bits & ~(((std::uint64_t{1} << length) - 1) << start);
      }
    }
    std::vector<std::uint64_t> sparse(counters.sparse.begin(), counters.sparse.end());
    std::sort(sparse.begin(), sparse.end());
    for (std::uint64_t counter : sparse) add(counter, counter);
    // Counter 0 is no stored name: it never appears, as Taken refuses a leading zero.
    if (!ranges.empty()) used.emplace(key, std::move(ranges));
  }
  return used;
}

void StoredNames::Import(const std::map<std::string, std::vector<store::CounterRange>>& used) {
  for (const auto& [key, ranges] : used) {
    Counters& counters = used_[key];
    for (const store::CounterRange& range : ranges) counters.AddRange(range.first, range.last);
  }
}

std::string StoredNames::Choose(std::string_view path) {
  std::string_view extension = StoredExtension(path);
  const std::string key = Key(path[0], extension);
  const auto& used = used_[key];
  std::uint64_t& lowest = lowest_.try_emplace(key, 1).first->second;
  while (used.Has(lowest)) {
    // A word of counters all in use is passed at once.
    const size_t word = lowest / 64;
    if (lowest % 64 == 0 && word < used.dense.size() && used.dense[word] == ~std::uint64_t{0}) {
      lowest += 64;
    } else {
      ++lowest;
    }
  }
  return std::string(1, path[0]) + std::to_string(lowest) + std::string(extension);
}

}  // namespace emberbox::intake
