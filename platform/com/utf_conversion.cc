/*
 * Converts between UTF-8 and UTF-16 one code point at a time, replacing anything malformed with
 * U+FFFD instead of failing.
 */
#include "platform/com/utf_conversion.h"

namespace emberbox::platform {

std::u16string Utf8ToWide(std::string_view text) {
  // Indexed by the number of continuation bytes: a 2-byte form must encode at least U+0080, a
  // 3-byte form U+0800, a 4-byte form U+10000.
  static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};  // overlong forms are refused
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The continuation bytes the lead byte announces; 4 for a byte that cannot lead.
    const size_t more = lead < 0x80             ? 0
                        : (lead & 0xE0) == 0xC0 ? 1
                        : (lead & 0xF0) == 0xE0 ? 2
                        : (lead & 0xF8) == 0xF0 ? 3
                                                : 4;
    char32_t code = 0xFFFD;
    size_t length = 1;
    if (more == 0) {
      code = lead;
    } else if (more < 4 && more < text.size() - i) {
      // The mask keeps the lead's payload bits: 0x1F for a 2-byte lead, 0x0F for 3, 0x07 for 4.
      char32_t value = lead & (0x3F >> more);
      size_t k = 1;
      for (; k <= more && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80; ++k) {
        value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      }
      if (k > more && value >= kSmallest[more] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
        code = value;
        // On any failure length stays 1, so only the lead is replaced and the following bytes are
        // decoded afresh; each stray continuation byte then becomes its own U+FFFD.
        length = more + 1;
      }
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      // Example: U+1F525 less 0x10000 is 0xF525, giving the pair D83D DD25.
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return out;
}

std::string WideToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      // A high surrogate without a following low one, or a lone low surrogate, becomes U+FFFD (EF
      // BF BD in UTF-8).
      code = 0xFFFD;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

}  // namespace emberbox::platform
