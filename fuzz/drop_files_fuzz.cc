// Fuzzes the dropped-files list (a DROPFILES block) as DragQueryFileA and DropFileNames read it, and
// the UTF-8 and UTF-16 conversions that its wide names go through.
//
// Input: the block's bytes, header and all; the global block made from them has exactly their size,
// so that a read past it is caught.
//
// Every name the count announces is there and not empty, and no other, and the whole list read in one
// walk holds the same names; a copy into a buffer of any size is the name cut to that size and
// NUL-ended, and nothing is written past that NUL; ANSI names are the NUL-ended pieces of the list;
// converted text is well formed and survives the way back. The block is freed and no block is left
// behind.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/com/drop_files.h"
#include "platform/com/utf_conversion.h"

namespace {

using emberbox::platform::Utf8ToWide;
using emberbox::platform::WideToUtf8;

constexpr char kUntouched = 0x5A;

// Copies name `file` into a buffer of exactly `size` bytes and checks the copy against the full name.
void CheckCopy(HDROP drop, UINT file, const std::string& name, UINT size) {
  const auto buffer = std::make_unique<char[]>(size ? size : 1);
  std::memset(buffer.get(), kUntouched, size ? size : 1);
  const UINT copied = DragQueryFileA(drop, file, buffer.get(), size);
  if (size == 0) {
    FUZZ_CHECK(copied == 0 && buffer[0] == kUntouched);
    return;
  }
  FUZZ_CHECK(copied == std::min<size_t>(name.size(), size - 1));
  FUZZ_CHECK(std::string_view(buffer.get(), copied) == std::string_view(name).substr(0, copied));
  FUZZ_CHECK(buffer[copied] == '\0');
  for (UINT i = copied + 1; i < size; ++i) FUZZ_CHECK(buffer[i] == kUntouched);
}

// Reads name `file` whole, as the readers of drops do: its length first, then a buffer that holds it.
std::string ReadName(HDROP drop, UINT file) {
  const UINT length = DragQueryFileA(drop, file, nullptr, 0);
  std::string name(length + 1, kUntouched);
  FUZZ_CHECK(DragQueryFileA(drop, file, name.data(), length + 1) == length);
  FUZZ_CHECK(name[length] == '\0');
  name.resize(length);
  return name;
}

void CheckConversions(std::string_view bytes) {
  // Any bytes as UTF-8: the wide text has no surrogate halves alone, and it comes back unchanged.
  const std::u16string wide = Utf8ToWide(bytes);
  const std::string narrow = WideToUtf8(wide);
  FUZZ_CHECK(Utf8ToWide(narrow) == wide);
  // Any bytes as UTF-16: its UTF-8 is well formed, so that it survives the way there and back.
  std::u16string units(bytes.size() / 2, u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * 2);
  const std::string utf8 = WideToUtf8(units);
  FUZZ_CHECK(WideToUtf8(Utf8ToWide(utf8)) == utf8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const SIZE_T blocks_before = emberbox::platform::GlobalBlockCount();
  HGLOBAL drop = emberbox::platform::GlobalFromBytes(bytes);
  FUZZ_CHECK(drop != nullptr);

  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  FUZZ_CHECK(count <= size);
  // The first names, the last one, and some that are not there.
  constexpr UINT kFirst = 32;
  std::vector<UINT> files;
  for (UINT i = 0; i < count && i < kFirst; ++i) files.push_back(i);
  if (count > kFirst) files.push_back(count - 1);
  for (UINT i : {count, count + 1, 0xFFFFFFFEu}) files.push_back(i);
  std::vector<std::string> names;
  for (UINT file : files) {
    const std::string name = ReadName(drop, file);
    FUZZ_CHECK(name.find('\0') == std::string::npos);
    FUZZ_CHECK((file < count) == !name.empty());
    for (UINT buffer_size : {0u, 1u, 2u, static_cast<UINT>(name.size()), static_cast<UINT>(name.size() + 2), 260u}) {
      CheckCopy(drop, file, name, buffer_size);
    }
    if (file < count && file < kFirst) names.push_back(name);
  }

  // The whole list in one walk is the same, name for name.
  const std::vector<std::string> all = emberbox::platform::DropFileNames(drop);
  FUZZ_CHECK(all.size() == count);
  FUZZ_CHECK(std::equal(names.begin(), names.end(), all.begin()));
  if (count > kFirst) FUZZ_CHECK(all.back() == ReadName(drop, count - 1));

  DROPFILES header{};
  if (size >= sizeof header) std::memcpy(&header, data, sizeof header);
  if (count > 0 && !header.fWide) {
    // The ANSI names are the list's first pieces, as they are.
    std::string list;
    for (const std::string& name : names) list += name + '\0';
    FUZZ_CHECK(bytes.substr(header.pFiles, list.size()) == list);
  }
  if (header.fWide) {
    for (const std::string& name : names) FUZZ_CHECK(WideToUtf8(Utf8ToWide(name)) == name);
  }
  CheckConversions(bytes);

  FUZZ_CHECK(GlobalFree(drop) == nullptr);
  FUZZ_CHECK(emberbox::platform::GlobalBlockCount() == blocks_before);
  return 0;
}
