// Fuzzes the index file as the bin reads it from the disk: the input becomes drive C:'s index file on
// the process's temporary machine, then the bin is listed (and, for some inputs, the index compacted).
//
// Input: one byte of flags (bit 0: drive D:'s index holds the same text; bit 1: compact C:'s index),
// then the index text.
//
// The listing holds only whole pairs of the indexes whose paths fit a record and whose stored item is
// an existing plain entry of that index's own bin folder (not the folder's own files, nothing below an
// entry, nothing reached by ".."), each stored path once; and it loses no such pair. A compaction keeps
// exactly the pairs whose stored item is such an entry and changes nothing that the listing shows.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/files/paths.h"
#include "store/bin_folders.h"
#include "store/bin_listing.h"
#include "store/index_file.h"

namespace {

using emberbox::fuzz::Machine;
using emberbox::platform::FoldCase;
namespace store = emberbox::store;

constexpr size_t kLongestPath = 259;

// D:'s own index when it does not copy C:'s: a pair of its own, one that names C:'s bin (no item of
// D:'s), one whose item is gone.
constexpr std::string_view kOtherIndex =
    "D:\\kept.txt\r\nD:\\EMBERIZE\\D1.txt\r\n"
    "D:\\across.txt\r\nC:\\EMBERIZE\\C1.txt\r\n"
    "D:\\gone.txt\r\nD:\\EMBERIZE\\D9.txt\r\n";

using Pair = std::pair<std::string, std::string>;

// Drives C: and D: with their bins and a few stored items, made once.
void PrepareMachine() {
  static const bool prepared = [] {
    auto& machine = Machine();
    machine.AddDrive('D');
    store::PrepareBinFolders();
    for (const char* name : {"EMBERIZE/C1.txt", "EMBERIZE/C2.doc", "EMBERIZE/c3.TXT", "Elsewhere/x.txt"}) {
      emberbox::testing::MakeHostFolders(machine.Host('C', name).substr(0, machine.Host('C', name).rfind('/')));
      emberbox::testing::WriteHostFile(machine.Host('C', name), "x");
    }
    emberbox::testing::MakeHostFolders(machine.Host('C', "EMBERIZE/C4"));
    emberbox::testing::WriteHostFile(machine.Host('D', "EMBERIZE/D1.txt"), "x");
    return true;
  }();
  (void)prepared;
}

// The lines LoadIndexLines gives, whether it fills a list of lines or a holder of them.
template <typename Loaded>
const auto& LinesOf(const Loaded& loaded) {
  if constexpr (requires { loaded.lines; }) {
    return loaded.lines;
  } else {
    return loaded;
  }
}

template <typename Function>
struct SecondParameter;
template <typename Result, typename First, typename Second>
struct SecondParameter<Result (*)(First, Second)> {
  using type = std::remove_pointer_t<Second>;
};
using LoadedIndex = SecondParameter<decltype(&store::LoadIndexLines)>::type;

// The whole pairs of index text, as strings.
std::vector<Pair> PairsOf(std::string_view text) {
  const auto lines = store::SplitIndexText(text);
  std::vector<Pair> pairs;
  for (size_t i = 0; i + 1 < lines.size(); i += 2) pairs.emplace_back(std::string(lines[i]), std::string(lines[i + 1]));
  return pairs;
}

std::vector<Pair> Listing() {
  std::vector<Pair> listed;
  for (const auto& pair : store::ListBinPairs()) {
    listed.emplace_back(std::string(std::string_view(pair.original_path)), std::string(std::string_view(pair.stored_path)));
  }
  return listed;
}

bool Fits(const Pair& pair) { return pair.first.size() <= kLongestPath && pair.second.size() <= kLongestPath; }

// Whether `stored` names an item of drive `drive`'s bin: an existing entry right inside its bin folder,
// under a name Windows can hold that is not one of the folder's own files.
bool IsItemOf(char drive, const std::string& stored) {
  const std::string folder = std::string{drive, ':', '\\'} + store::kBinFolderName + "\\";
  if (stored.size() <= folder.size() || FoldCase(stored.substr(0, folder.size())) != FoldCase(folder)) return false;
  const std::string name = stored.substr(folder.size());
  if (!emberbox::platform::IsValidWindowsName(name) || store::IsBinFolderFile(name)) return false;
  return store::ItemExists(stored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  PrepareMachine();
  emberbox::fuzz::InputReader input(data, size);
  const std::uint8_t flags = input.Byte();
  const std::string_view text = input.Rest();
  const std::string_view other = (flags & 1) ? text : kOtherIndex;
  const std::string c_index = store::IndexFilePath('c');
  emberbox::testing::WriteHostFile(Machine().Host('C', "EMBERIZE/info.shr"), text);
  emberbox::testing::WriteHostFile(Machine().Host('D', "EMBERIZE/info.shr"), other);

  // The file reads as its text does.
  LoadedIndex loaded;
  FUZZ_CHECK(store::LoadIndexLines(c_index, &loaded));
  const auto& file_lines = LinesOf(loaded);
  const auto text_lines = store::SplitIndexText(text);
  FUZZ_CHECK(file_lines.size() == text_lines.size());
  for (size_t i = 0; i < text_lines.size(); ++i) {
    FUZZ_CHECK(std::string_view(file_lines[i]) == std::string_view(text_lines[i]));
  }

  const std::vector<Pair> c_pairs = PairsOf(text);
  const std::vector<Pair> d_pairs = PairsOf(other);
  const std::vector<Pair> listed = Listing();
  std::set<std::string> seen;
  for (const Pair& pair : listed) {
    FUZZ_CHECK(Fits(pair));
    FUZZ_CHECK(seen.insert(FoldCase(pair.second)).second);
    const bool from_c = std::find(c_pairs.begin(), c_pairs.end(), pair) != c_pairs.end() && IsItemOf('c', pair.second);
    const bool from_d = std::find(d_pairs.begin(), d_pairs.end(), pair) != d_pairs.end() && IsItemOf('d', pair.second);
    FUZZ_CHECK(from_c || from_d);
  }
  for (const auto& [drive, pairs] : {std::pair{'c', &c_pairs}, std::pair{'d', &d_pairs}}) {
    for (const Pair& pair : *pairs) {
      if (Fits(pair) && IsItemOf(drive, pair.second)) FUZZ_CHECK(seen.count(FoldCase(pair.second)) == 1);
    }
  }

  if (flags & 2) {
    FUZZ_CHECK(store::CompactIndexFile(c_index));
    std::string kept;
    for (const Pair& pair : c_pairs) {
      if (IsItemOf('c', pair.second)) kept += pair.first + "\r\n" + pair.second + "\r\n";
    }
    FUZZ_CHECK(emberbox::testing::ReadHostFile(Machine().Host('C', "EMBERIZE/info.shr")) == kept);
    FUZZ_CHECK(Listing() == listed);
  }
  return 0;
}
