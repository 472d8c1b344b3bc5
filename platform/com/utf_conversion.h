// UTF-8, the system's ANSI text, to UTF-16, the wide text of COM and of wide file lists, and back.
//
// Malformed text is never refused: a byte that does not start a well-formed UTF-8 sequence (overlong
// forms, encoded surrogates and values past U+10FFFF included) and a lone surrogate become U+FFFD.
// Thread-safe: pure functions.
#pragma once

#include <string>
#include <string_view>

namespace emberbox::platform {

std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);

}  // namespace emberbox::platform
