// Fuzzes the profile-string reader over an INI file made from the input on the process's temporary
// machine, and, for some inputs, a write of one key followed by reads of what it must and must not
// have changed.
//
// Input: one byte of flags (bit 0: no section, bit 1: no key, bit 2: no default, bit 3: write the key
// with the default as its value first), a length byte and that many bytes each of section, key and
// default (up to 16, each cut at a NUL), the buffer's size (one byte), then the file's text.
//
// A read into any buffer is the whole answer cut to the buffer and NUL-ended (a list keeps its
// closing NULs), and nothing is written past the buffer. After a write of a well-formed key, the key
// reads as written and every other key reads as before.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/files/paths.h"
#include "platform/files/profile.h"

namespace {

constexpr char kFile[] = "C:\\fuzz.ini";
constexpr char kUntouched = 0x5A;

struct Answer {
  DWORD result = 0;
  std::string text;  // the buffer up to the result and one NUL more
};

Answer Read(const char* section, const char* key, const char* fallback, DWORD size) {
  const auto buffer = std::make_unique<char[]>(size ? size : 1);
  std::memset(buffer.get(), kUntouched, size ? size : 1);
  Answer answer;
  answer.result = GetPrivateProfileStringA(section, key, fallback, buffer.get(), size, kFile);
  if (size == 0) {
    FUZZ_CHECK(answer.result == 0 && buffer[0] == kUntouched);
    return answer;
  }
  FUZZ_CHECK(answer.result < size);
  FUZZ_CHECK(buffer[answer.result] == '\0');
  answer.text.assign(buffer.get(), answer.result);
  return answer;
}

// The pieces of a double-NUL list.
std::vector<std::string> Items(const std::string& list) {
  std::vector<std::string> items;
  size_t start = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] != '\0') continue;
    items.push_back(list.substr(start, i - start));
    start = i + 1;
  }
  return items;
}

bool WellFormed(std::string_view name) {
  if (name.empty() || name.find_first_of(std::string_view("[]=;\"'\r\n\0", 9)) != std::string_view::npos) return false;
  return !std::isspace(static_cast<unsigned char>(name.front())) && !std::isspace(static_cast<unsigned char>(name.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  auto& machine = emberbox::fuzz::Machine();
  emberbox::fuzz::InputReader input(data, size);
  const std::uint8_t flags = input.Byte();
  auto c_string = [&input] {
    std::string text(input.Piece(16));
    return text.substr(0, text.find('\0'));
  };
  const std::string section_text = c_string(), key_text = c_string(), default_text = c_string();
  const DWORD buffer_size = input.Byte();
  const std::string_view file_text = input.Rest();
  emberbox::testing::WriteHostFile(machine.Host('C', "fuzz.ini"), file_text);
  const char* section = (flags & 1) ? nullptr : section_text.c_str();
  const char* key = (flags & 2) ? nullptr : key_text.c_str();
  const char* fallback = (flags & 4) ? nullptr : default_text.c_str();

  // The whole answer first, then the same cut to the small buffer.
  const DWORD whole_size = static_cast<DWORD>(file_text.size() + default_text.size() + 2);
  const Answer whole = Read(section, key, fallback, whole_size);
  const Answer cut = Read(section, key, fallback, buffer_size);
  const bool list = !section || !key;
  FUZZ_CHECK(whole.result + 2 <= whole_size);  // the whole answer did fit
  if (buffer_size > 0) {
    // A value is cut to the buffer; a list that does not fit is cut to leave room for its two NULs.
    DWORD expected = std::min(whole.result, buffer_size - 1);
    if (list && buffer_size < whole.result + 1) expected = buffer_size - 2;
    if (list && buffer_size == 1) expected = 0;
    FUZZ_CHECK(cut.result == expected);
    FUZZ_CHECK(cut.text == whole.text.substr(0, cut.result));
  }
  if (list) {
    for (const std::string& item : Items(whole.text)) FUZZ_CHECK(item.find_first_of("\r\n") == std::string::npos);
  }

  if (!(flags & 8) || !WellFormed(section_text) || !WellFormed(key_text)) return 0;
  if (!default_text.empty() && !WellFormed(default_text)) return 0;
  // A write of a well-formed key: it reads as written, and every other key as before.
  struct Key {
    std::string section, key;
    Answer before;
  };
  std::vector<Key> others;
  for (const std::string& other_section : Items(Read(nullptr, nullptr, "", whole_size).text)) {
    for (const std::string& other_key : Items(Read(other_section.c_str(), nullptr, "", whole_size).text)) {
      if (others.size() < 16) {
        others.push_back({other_section, other_key, Read(other_section.c_str(), other_key.c_str(), "?", whole_size)});
      }
    }
  }
  FUZZ_CHECK(WritePrivateProfileStringA(section_text.c_str(), key_text.c_str(), default_text.c_str(), kFile));
  const DWORD after_size = whole_size + static_cast<DWORD>(section_text.size() + key_text.size() + 8);
  FUZZ_CHECK(Read(section_text.c_str(), key_text.c_str(), "?", after_size).text == default_text);
  for (const Key& other : others) {
    if (emberbox::platform::EqualsIgnoreCase(other.section, section_text) &&
        emberbox::platform::EqualsIgnoreCase(other.key, key_text)) {
      continue;
    }
    FUZZ_CHECK(Read(other.section.c_str(), other.key.c_str(), "?", after_size).text == other.before.text);
  }
  return 0;
}
