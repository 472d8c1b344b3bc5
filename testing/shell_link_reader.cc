/*
 * Parses a shell link file's bytes into a ShellLinkFile for tests to inspect. The parse reads the
 * fixed header, then the item ID list, the link info, the five counted strings and the extra data
 * blocks, in that order and as the link flags select them. Each structure's size is checked before
 * it is read. The first structure that does not fit stops the parse, sets error, and keeps the
 * fields read so far.
 */
#include "testing/shell_link_reader.h"

#include <cstdio>

namespace emberbox::testing {

namespace {

// Reads forward through a string it refers to but does not own. Number and Bytes do no bounds
// checks of their own, so callers check with Has first.
class Cursor {
 public:
  explicit Cursor(const std::string& bytes) : bytes_(bytes) {}
  bool Has(std::size_t n) const { return bytes_.size() - at_ >= n; }
  std::size_t Left() const { return bytes_.size() - at_; }
  // Reads the bytes as little-endian: 1A 04 with size 2 gives 0x041A.
  std::uint64_t Number(int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) value |= std::uint64_t(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
    at_ += size;
    return value;
  }
  std::string Bytes(std::size_t n) {
    std::string out = bytes_.substr(at_, n);
    at_ += n;
    return out;
  }

 private:
  const std::string& bytes_;
  std::size_t at_ = 0;
};

// UTF-16LE code units to UTF-8.
std::string FromUtf16(const std::string& units) {
  // A trailing odd byte is dropped, because only whole 16-bit units are read.
  std::string out;
  for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
    std::uint32_t c = static_cast<unsigned char>(units[i]) | static_cast<unsigned char>(units[i + 1]) << 8;
    // A high surrogate is combined with the next unit: D83D followed by DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < units.size()) {
      std::uint32_t low = static_cast<unsigned char>(units[i + 2]) | static_cast<unsigned char>(units[i + 3]) << 8;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    // The code point is written as 1, 2, 3 or 4 UTF-8 bytes; for example, 0xE9 becomes C3 A9.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The first three fields are stored little-endian and are printed with their bytes reversed; the
// last eight bytes are printed in order. Bytes 00 to 0F give
// {03020100-0504-0706-0809-0A0B0C0D0E0F}.
std::string GuidText(const std::string& b) {
  auto byte = [&b](int i) { return static_cast<unsigned>(static_cast<unsigned char>(b[i])); };
  char text[39];
  std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", byte(3),
                byte(2), byte(1), byte(0), byte(5), byte(4), byte(7), byte(6), byte(8), byte(9), byte(10), byte(11),
                byte(12), byte(13), byte(14), byte(15));
  return text;
}

}  // namespace

ShellLinkFile ReadShellLinkFile(const std::string& bytes) {
  ShellLinkFile link;
  Cursor in(bytes);
  // The header reads below add up to exactly 76 bytes.
  if (!in.Has(76)) {
    link.error = "shorter than the header";
    return link;
  }
  link.header_size = static_cast<std::uint32_t>(in.Number(4));
  link.link_clsid = GuidText(in.Bytes(16));
  link.link_flags = static_cast<std::uint32_t>(in.Number(4));
  link.file_attributes = static_cast<std::uint32_t>(in.Number(4));
  link.creation_time = in.Number(8);
  link.access_time = in.Number(8);
  link.write_time = in.Number(8);
  link.file_size = static_cast<std::uint32_t>(in.Number(4));
  link.icon_index = static_cast<std::int32_t>(in.Number(4));
  link.show_command = static_cast<std::uint32_t>(in.Number(4));
  link.hot_key = static_cast<std::uint16_t>(in.Number(2));
  link.reserved_zero = in.Number(2) == 0 && in.Number(4) == 0 && in.Number(4) == 0;

  if (link.link_flags & kHasLinkTargetIDList) {
    link.has_id_list = true;
    if (!in.Has(2)) return link.error = "no IDListSize", link;
    std::size_t list_size = in.Number(2);
    if (!in.Has(list_size)) return link.error = "the IDList runs past the end", link;
    std::string list = in.Bytes(list_size);
    std::size_t at = 0;
    while (true) {
      if (list.size() - at < 2) return link.error = "no TerminalID", link;
      // Each ItemID's 2-byte size counts itself. A 10-byte list holding 08 00, then six data
      // bytes, then 00 00 yields one 6-byte item.
      std::size_t size = static_cast<unsigned char>(list[at]) | static_cast<unsigned char>(list[at + 1]) << 8;
      if (size == 0) {
        if (at + 2 != list.size()) link.error = "bytes after the TerminalID inside IDListSize";
        break;
      }
      // A size below 2 is refused, since it would neither advance the position nor leave a
      // non-negative data length.
      if (size < 2 || size > list.size() - at) return link.error = "an ItemID runs past the IDList", link;
      link.items.push_back(list.substr(at + 2, size - 2));
      at += size;
    }
    if (!link.error.empty()) return link;
  }
  if (link.link_flags & kHasLinkInfo) {
    link.has_link_info = true;
    if (!in.Has(4)) return link.error = "no LinkInfoSize", link;
    std::size_t size = in.Number(4);
    // LinkInfoSize counts its own four bytes, so size - 4 bytes follow, and they are skipped
    // unread.
    if (size < 4 || !in.Has(size - 4)) return link.error = "the LinkInfo runs past the end", link;
    in.Bytes(size - 4);
  }
  const std::uint32_t string_flags[5] = {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments, kHasIconLocation};
  const bool unicode = link.link_flags & kIsUnicode;
  for (int i = 0; i < 5; ++i) {
    if (!(link.link_flags & string_flags[i])) continue;
    link.present[i] = true;
    if (!in.Has(2)) return link.error = "no CountCharacters", link;
    // The count is in characters, so a Unicode count of 5 takes 10 bytes.
    std::size_t count = in.Number(2) * (unicode ? 2 : 1);
    if (!in.Has(count)) return link.error = "a string runs past the end", link;
    std::string chars = in.Bytes(count);
    link.strings[i] = unicode ? FromUtf16(chars) : chars;
  }
  // Each block's 4-byte size counts itself and is followed by a 4-byte signature. A size of 12
  // skips 4 bytes after the signature, and any size below 4 ends the list as the terminal block.
  while (in.Has(4)) {
    std::size_t size = in.Number(4);
    if (size < 4) {
      link.terminal_block = true;
      link.trailing_bytes = in.Left();
      return link;
    }
    if (size < 8 || !in.Has(size - 4)) return link.error = "an ExtraData block runs past the end", link;
    link.extra_block_signatures.push_back(static_cast<std::uint32_t>(in.Number(4)));
    in.Bytes(size - 8);
  }
  // The bytes ran out, leaving fewer than 4, before a terminal block was found.
  link.error = "no TerminalBlock";
  return link;
}

}  // namespace emberbox::testing
