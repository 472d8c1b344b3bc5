// Fuzzes the reading of an index file's text: its split into lines, and the trimming that every path
// taken from it gets.
//
// The lines rebuild the text before its first NUL: each is followed by exactly one break (CR, LF or
// CR LF), the last one perhaps by none, and none holds a break. A trimmed path is the line without
// the blanks and control characters at its ends, and trimming it again changes nothing.
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "store/index_file.h"

namespace {

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; }

void CheckTrimmed(std::string_view line) {
  const auto trimmed = emberbox::store::TrimPath(line);
  const std::string_view kept(trimmed);
  FUZZ_CHECK(emberbox::store::TrimPath(kept) == kept);
  if (kept.empty()) {
    for (char c : line) FUZZ_CHECK(IsBlankOrControl(c));
    return;
  }
  FUZZ_CHECK(!IsBlankOrControl(kept.front()) && !IsBlankOrControl(kept.back()));
  size_t start = 0;
  while (IsBlankOrControl(line[start])) ++start;
  FUZZ_CHECK(line.substr(start, kept.size()) == kept);
  for (char c : line.substr(start + kept.size())) FUZZ_CHECK(IsBlankOrControl(c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view read = text.substr(0, text.find('\0'));
  const auto lines = emberbox::store::SplitIndexText(text);

  size_t at = 0;
  for (const auto& each : lines) {
    const std::string_view line(each);
    FUZZ_CHECK(at < read.size());  // no line after the text's end
    FUZZ_CHECK(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos);
    FUZZ_CHECK(read.substr(at, line.size()) == line);
    at += line.size();
    if (at < read.size()) {
      FUZZ_CHECK(read[at] == '\r' || read[at] == '\n');
      at += read[at] == '\r' && at + 1 < read.size() && read[at + 1] == '\n' ? 2 : 1;
    }
    CheckTrimmed(line);
  }
  FUZZ_CHECK(at == read.size());
  return 0;
}
