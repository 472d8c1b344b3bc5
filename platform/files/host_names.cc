#include "platform/files/host_names.h"

#include <cstring>

namespace emberbox::platform {

namespace {

constexpr unsigned char kPrivateLead = 0xEF;  // every character of U+F000..U+F0FF starts with it

unsigned char Byte(std::string_view text, size_t i) { return static_cast<unsigned char>(text[i]); }

bool IsForbidden(unsigned char c) {
  return (c >= 0x01 && c < 0x20) || (c != 0 && std::strchr("\\:*?\"<>|", c) != nullptr);
}

// The length of the valid UTF-8 sequence that starts at `i` (its code point in `code`), or 0 when the
// byte there starts none.
size_t SequenceAt(std::string_view text, size_t i, char32_t* code) {
  const unsigned char lead = Byte(text, i);
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  size_t length;
  char32_t value;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = Byte(text, i + k);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  *code = value;
  return length;
}

bool IsPrivate(char32_t code) { return code >= 0xF000 && code <= 0xF0FF; }

// U+F000 + `code` in UTF-8.
void AppendMapped(std::string* out, unsigned char code) {
  out->push_back(static_cast<char>(kPrivateLead));
  out->push_back(static_cast<char>(0x80 | (code >> 6)));
  out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
}

// What becomes of the host name's character at `i`, `length` bytes long (a stray byte counts as one).
enum class Mapping { kKept, kCharacter, kBytes };
Mapping MappingAt(std::string_view name, size_t i, size_t* length) {
  const unsigned char c = Byte(name, i);
  if (c < 0x80) {
    *length = 1;
    const bool last = i + 1 == name.size();
    return IsForbidden(c) || (last && (c == '.' || c == ' ')) ? Mapping::kCharacter : Mapping::kKept;
  }
  char32_t code = 0;
  *length = SequenceAt(name, i, &code);
  if (*length == 0) {
    *length = 1;
    return Mapping::kBytes;
  }
  return IsPrivate(code) ? Mapping::kBytes : Mapping::kKept;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (Byte(text, i) < 0x80) {
      ++i;
      continue;
    }
    char32_t code;
    const size_t length = SequenceAt(text, i, &code);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

bool IsOwnWindowsName(std::string_view host_name) {
  for (size_t i = 0, length = 0; i < host_name.size(); i += length) {
    if (MappingAt(host_name, i, &length) != Mapping::kKept) return false;
  }
  return true;
}

std::string WindowsNameOf(std::string_view host_name) {
  std::string out;
  out.reserve(host_name.size());
  for (size_t i = 0, length = 0; i < host_name.size(); i += length) {
    switch (MappingAt(host_name, i, &length)) {
      case Mapping::kKept:
        out.append(host_name.substr(i, length));
        break;
      case Mapping::kCharacter:  // one ASCII character
      case Mapping::kBytes:      // a stray byte, or each byte of a private-use character
        for (size_t k = 0; k < length; ++k) AppendMapped(&out, Byte(host_name, i + k));
        break;
    }
  }
  return out;
}

namespace {

// True when a character U+F001..U+F0FF that decoding gives back starts at `i`; its character or byte in
// `code`. U+F02F stays: a host name never holds a '/'.
bool DecodesAt(std::string_view name, size_t i, unsigned char* code) {
  if (Byte(name, i) != kPrivateLead || i + 2 >= name.size() || (Byte(name, i + 1) & 0xFC) != 0x80 ||
      (Byte(name, i + 2) & 0xC0) != 0x80) {
    return false;
  }
  *code = static_cast<unsigned char>(((Byte(name, i + 1) & 0x03) << 6) | (Byte(name, i + 2) & 0x3F));
  return *code != 0 && *code != '/';
}

}  // namespace

bool IsOwnHostName(std::string_view windows_name) {
  unsigned char code;
  for (size_t i = windows_name.find(static_cast<char>(kPrivateLead)); i != std::string_view::npos;
       i = windows_name.find(static_cast<char>(kPrivateLead), i + 1)) {
    if (DecodesAt(windows_name, i, &code)) return false;
  }
  return true;
}

std::string HostNameOf(std::string_view windows_name) {
  if (IsOwnHostName(windows_name)) return std::string(windows_name);
  std::string out;
  out.reserve(windows_name.size());
  for (size_t i = 0; i < windows_name.size();) {
    unsigned char code;
    if (DecodesAt(windows_name, i, &code)) {
      out.push_back(static_cast<char>(code));
      i += 3;
    } else {
      out.push_back(windows_name[i++]);
    }
  }
  if (out == "." || out == "..") return std::string(windows_name);
  return out;
}

std::string HostFormOfPath(std::string_view windows_path) {
  std::string out;
  out.reserve(windows_path.size());
  for (;;) {
    const size_t separator = windows_path.find('\\');
    out += HostNameOf(windows_path.substr(0, separator));
    if (separator == std::string_view::npos) return out;
    out += '\\';
    windows_path.remove_prefix(separator + 1);
  }
}

}  // namespace emberbox::platform
