/*
 * Builds, checks, reads and writes the text of a bin folder's name summary. FormatNameSummary lays
 * out the header, stamp, index and per-key counter lines, then a check sum line. ParseNameSummary
 * accepts only that exact layout with a matching sum. NameSummaryFile opens one handle to the file
 * and keeps it: Begin overwrites the first byte with "-" so the header no longer matches. Save
 * then writes the whole text from offset zero and cuts off the rest. Load trusts the result only
 * when the recorded folder stamps equal the current ones and are older than the begun stamp.
 */
#include "store/name_summary.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "store/bin_folders.h"

namespace emberbox::store {

namespace {

// Begin's single "-" replaces this header's first byte, so a file whose rewrite never finished
// fails the header check.
constexpr std::string_view kHeader = "Emberbox stored names 1\n";
constexpr size_t kAnchorBytes = 256;  // as the index's writer keeps them
// 64 << 20 is 67108864 bytes; Load refuses larger files before allocating a buffer for them.
constexpr std::uint64_t kLargestFile = 64ull << 20;

// 64-bit FNV-1a over every byte, so a changed or cut-short body no longer matches its check line.
std::uint64_t CheckSum(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// Two lowercase digits per byte, so "c.txt" becomes "632e747874". An empty input gives "-", so the
// word is never empty, which Words::Next would treat as a failure.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out.empty() ? "-" : out;
}

// Inverse of Hex. std::from_chars also accepts uppercase digits, so they are rejected explicitly
// to keep one spelling per value; odd lengths fail.
bool FromHex(std::string_view text, std::string* bytes) {
  bytes->clear();
  if (text == "-") return true;
  if (text.empty() || text.size() % 2) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    if (error != std::errc() || end != text.data() + i + 2 || std::isupper(static_cast<unsigned char>(text[i])) ||
        std::isupper(static_cast<unsigned char>(text[i + 1]))) {
      return false;
    }
    bytes->push_back(static_cast<char>(value));
  }
  return true;
}

// Reads the words of one line in order.
class Words {
 public:
  explicit Words(std::string_view line) : rest_(line) {}
  // Splits at single spaces. A doubled or leading space yields an empty word and returns false, so
  // "a  b" fails at the second call.
  bool Next(std::string_view* word) {
    if (rest_.empty()) return false;
    size_t cut = rest_.find(' ');
    *word = rest_.substr(0, cut);
    rest_ = cut == std::string_view::npos ? std::string_view() : rest_.substr(cut + 1);
    return !word->empty();
  }
  bool Word(std::string_view expected) {
    std::string_view word;
    return Next(&word) && word == expected;
  }
  template <typename Value>
  bool Number(Value* value) {
    std::string_view word;
    return Next(&word) && ParseNumber(word, value);
  }
  bool done() const { return rest_.empty(); }

  template <typename Value>
  static bool ParseNumber(std::string_view word, Value* value) {
    // Rejects "07" and "+7" as well as trailing text, so each number has exactly one accepted
    // spelling.
    if (word.empty() || (word.size() > 1 && word[0] == '0') || word[0] == '+') return false;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), *value);
    return error == std::errc() && end == word.data() + word.size();
  }

 private:
  std::string_view rest_;
};

// A key as a chooser makes it: a folded letter, then nothing or a folded extension with one dot.
bool IsKey(std::string_view key) {
  // Accepts "c" and "c.txt"; rejects "C", "c.tar.gz" and any separator in the extension.
  if (key.empty() || !std::isalpha(static_cast<unsigned char>(key[0])) || std::isupper(static_cast<unsigned char>(key[0]))) {
    return false;
  }
  std::string_view extension = key.substr(1);
  if (extension.empty()) return true;
  if (extension[0] != '.' || extension.find('.', 1) != std::string_view::npos) return false;
  for (unsigned char c : extension) {
    if (std::isupper(c) || c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

}  // namespace

std::string FormatNameSummary(const NameSummary& summary, const platform::ChangeStamps& folder, std::int64_t begun) {
  std::string text(kHeader);
  text += "folder " + std::to_string(folder.changed) + " " + std::to_string(folder.written) + "\n";
  text += "begun " + std::to_string(begun) + "\n";
  const IndexMark& mark = summary.index;
  text += "index " + std::to_string(mark.read_to) + " " + (mark.odd ? "1" : "0") + " " + (mark.open_line ? "1" : "0") +
          " " + Hex(mark.anchor) + "\n";
  for (const auto& [key, ranges] : summary.used) {
    // Empty lists are skipped because the parser rejects a "used" line with no ranges.
    if (ranges.empty()) continue;
    text += "used " + Hex(key);
    for (const CounterRange& range : ranges) {
      text += " " + std::to_string(range.first);
      // Counters 1, 2, 3 and 7 are written as "1-3 7".
      if (range.last != range.first) text += "-" + std::to_string(range.last);
    }
    text += "\n";
  }
  char check[32];
  // Sixteen lowercase hex digits, matching the fixed width the parser demands.
  std::snprintf(check, sizeof check, "check %016llx\n", static_cast<unsigned long long>(CheckSum(text)));
  return text + check;
}

bool ParseNameSummary(std::string_view text, NameSummary* summary, platform::ChangeStamps* folder,
                      std::int64_t* begun) {
  *summary = NameSummary{};
  // The text must start with the header and end with a newline before anything else is looked at.
  if (text.substr(0, kHeader.size()) != kHeader || text.empty() || text.back() != '\n') return false;
  // The check sum line ends the text; it covers everything before it.
  const size_t last = text.rfind('\n', text.size() - 2);
  if (last == std::string_view::npos) return false;
  const std::string_view body = text.substr(0, last + 1);
  std::uint64_t check = 0;
  {
    Words words(text.substr(last + 1, text.size() - last - 2));
    std::string_view word;
    if (!words.Word("check") || !words.Next(&word) || word.size() != 16) return false;
    auto [end, error] = std::from_chars(word.data(), word.data() + 16, check, 16);
    if (error != std::errc() || end != word.data() + 16 || !words.done() || check != CheckSum(body)) return false;
  }
  // Sparse counts add up over all keys. Each key adds its largest counter below kDenseCounters,
  // capped at 2^24-1, to the dense extent.
  std::uint64_t sparse = 0, dense_extent = 0;
  size_t line_number = 0;
  for (size_t start = kHeader.size(); start < body.size(); ++line_number) {
    const size_t end = body.find('\n', start);
    Words words(body.substr(start, end - start));
    start = end + 1;
    if (line_number == 0) {
      if (!words.Word("folder") || !words.Number(&folder->changed) || !words.Number(&folder->written)) return false;
    } else if (line_number == 1) {
      if (!words.Word("begun") || !words.Number(begun)) return false;
    } else if (line_number == 2) {
      unsigned odd = 0, open = 0;
      std::string_view anchor;
      IndexMark& mark = summary->index;
      // The anchor is empty exactly when read_to is 0, and it may be longer than neither read_to
      // nor kAnchorBytes.
      if (!words.Word("index") || !words.Number(&mark.read_to) || !words.Number(&odd) || !words.Number(&open) ||
          odd > 1 || open > 1 || !words.Next(&anchor) || !FromHex(anchor, &mark.anchor) ||
          mark.anchor.size() > kAnchorBytes || mark.anchor.size() > mark.read_to ||
          mark.anchor.empty() != (mark.read_to == 0)) {
        return false;
      }
      mark.odd = odd;
      mark.open_line = open;
    } else {
      std::string_view hex_key;
      std::string key;
      // A key may appear only once.
      if (!words.Word("used") || !words.Next(&hex_key) || !FromHex(hex_key, &key) || !IsKey(key) ||
          summary->used.count(key)) {
        return false;
      }
      auto& ranges = summary->used[key];
      std::uint64_t dense = 0;
      std::string_view word;
      while (words.Next(&word)) {
        const size_t dash = word.find('-');
        CounterRange range;
        if (!Words::ParseNumber(word.substr(0, dash), &range.first)) return false;
        range.last = range.first;
        if (dash != std::string_view::npos && !Words::ParseNumber(word.substr(dash + 1), &range.last)) return false;
        // After "1-3", the next range must start at 5 or above. "4-4" is refused, since a range
        // with equal ends must be written as "4".
        if (range.first < 1 || range.last < range.first || range.last > kLargestCounter ||
            (dash != std::string_view::npos && range.last == range.first) ||
            (!ranges.empty() && range.first <= ranges.back().last + 1)) {
          return false;
        }
        // For ranges 5-10 and 16777217-16777219, dense becomes min(16777219, 16777215) = 16777215
        // and sparse grows by 3.
        dense = std::max(dense, std::min(range.last, kDenseCounters - 1));
        if (range.last >= kDenseCounters) {
          sparse += range.last - std::max(range.first, kDenseCounters) + 1;
          if (sparse > kMostSparseCounters) return false;
        }
        ranges.push_back(range);
      }
      if (ranges.empty() || !words.done()) return false;
      dense_extent += dense;
      if (dense_extent > kMostDenseCounters) return false;
    }
    if (!words.done()) return false;
  }
  // A body without the folder, begun and index lines is rejected.
  return line_number >= 3;
}

NameSummaryFile::NameSummaryFile(const std::string& bin_folder) : path_(bin_folder + "\\" + kNameSummaryFileName) {}

NameSummaryFile::~NameSummaryFile() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

// Opening with OPEN_ALWAYS creates the file hidden and system when it is missing; an already open
// handle is reused.
bool NameSummaryFile::Open() {
  if (file_ != INVALID_HANDLE_VALUE) return true;
  file_ = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, nullptr);
  return file_ != INVALID_HANDLE_VALUE;
}

bool NameSummaryFile::Load(NameSummary* summary, platform::ChangeStamps* folder, std::int64_t* begun) {
  // The bin folder is the path up to its last backslash.
  const std::string bin_folder = path_.substr(0, path_.find_last_of('\\'));
  if (!platform::GetChangeStamps(bin_folder, folder)) return false;
  // A summary that is not there is not made here: that would change the folder's stamps.
  if (file_ == INVALID_HANDLE_VALUE) {
    file_ = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) return false;
  }
  LARGE_INTEGER size{};
  // An empty file is refused here, and so is the lone "-" only through the header check below.
  if (!GetFileSizeEx(file_, &size) || size.QuadPart <= 0 || static_cast<std::uint64_t>(size.QuadPart) > kLargestFile) {
    return false;
  }
  std::string text(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  // One ReadFile from offset zero. A short read shrinks the text, which then fails the check sum.
  if (SetFilePointer(file_, 0, nullptr, FILE_BEGIN) != 0 ||
      !ReadFile(file_, text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) {
    return false;
  }
  text.resize(read);
  platform::ChangeStamps recorded;
  // Trusted: whole, for the folder as it is now, and the folder's last change was before the summary
  // was begun, so that any later change has a later stamp.
  return ParseNameSummary(text, summary, &recorded, begun) && recorded == *folder && recorded.changed < *begun &&
         recorded.written < *begun;
}

bool NameSummaryFile::Begin(std::int64_t* begun) {
  if (!Open()) return false;
  // The summary's own stamps are read before it is written, so that the file system stamps the write
  // from its finest clock where it can.
  platform::ChangeStamps stamps;
  // After the one-byte write, the stamps are read again, and their written time becomes begun.
  if (!platform::GetChangeStamps(path_, &stamps)) return false;
  DWORD written = 0;
  if (SetFilePointer(file_, 0, nullptr, FILE_BEGIN) != 0 || !WriteFile(file_, "-", 1, &written, nullptr) ||
      written != 1 || !platform::GetChangeStamps(path_, &stamps)) {
    return false;
  }
  *begun = stamps.written;
  return true;
}

// Every write starts at offset zero. SetEndOfFile drops any bytes left from an earlier, longer
// summary, and the first byte written is the header's, replacing Begin's "-".
bool NameSummaryFile::Save(const NameSummary& summary, const platform::ChangeStamps& folder, std::int64_t begun) {
  if (!Open()) return false;
  const std::string text = FormatNameSummary(summary, folder, begun);
  DWORD written = 0;
  if (SetFilePointer(file_, 0, nullptr, FILE_BEGIN) != 0 ||
      !WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size() ||
      !SetEndOfFile(file_)) {
    return false;
  }
  return true;
}

}  // namespace emberbox::store
