/*
 * Converts GUIDs to and from the braced registry form, and builds the wide COM calls
 * StringFromGUID2, StringFromCLSID and CLSIDFromString on the two ANSI helpers. Parsing accepts
 * exactly 38 characters, with dashes at fixed places and hexadecimal digits in either case.
 */
#include "platform/com/guid.h"

#include <cstdio>

#include "platform/com/com.h"
#include "platform/com/task_allocator.h"

namespace emberbox::platform {

std::string GuidToString(const GUID& guid) {
  // 38 characters and the NUL.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

std::optional<GUID> GuidFromString(std::string_view text) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: the positions of the dashes, then 32 digits.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
  BYTE bytes[16];
  int count = 0;
  // i walks positions 1 to 36 and skips the dashes at 9, 14, 19 and 24; each other pass reads two
  // digits into one of the 16 bytes.
  for (std::size_t i = 1; i < 37;) {
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    int value = 0;
    for (int half = 0; half < 2; ++half, ++i) {
      char c = text[i];
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + digit;
    }
    bytes[count++] = static_cast<BYTE>(value);
  }
  GUID guid{};
  // Fields are read big-endian, as written: "0A1B2C3D" gives bytes 0A 1B 2C 3D and Data1
  // 0x0A1B2C3D.
  guid.Data1 = DWORD(bytes[0]) << 24 | DWORD(bytes[1]) << 16 | DWORD(bytes[2]) << 8 | bytes[3];
  guid.Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
  guid.Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) guid.Data4[i] = bytes[8 + i];
  return guid;
}

}  // namespace emberbox::platform

int StringFromGUID2(REFGUID guid, LPOLESTR text, int size) {
  std::string ansi = emberbox::platform::GuidToString(guid);
  // There must be room for all 38 characters and the NUL, so a size of 38 gives 0 and a size of 39
  // gives 39.
  if (!text || size < static_cast<int>(ansi.size()) + 1) return 0;
  for (std::size_t i = 0; i < ansi.size(); ++i) text[i] = static_cast<OLECHAR>(ansi[i]);
  text[ansi.size()] = 0;
  return static_cast<int>(ansi.size()) + 1;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
  if (!text) return E_INVALIDARG;
  *text = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
  if (!*text) return E_OUTOFMEMORY;
  StringFromGUID2(clsid, *text, 39);
  return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  if (!clsid) return E_INVALIDARG;
  *clsid = GUID_NULL;
  if (!text) return CO_E_CLASSSTRING;
  std::string ansi;
  // Copying stops once 39 characters are in, which is enough for GuidFromString to refuse an
  // overlong text by its length; any non-ASCII character is refused at once.
  for (LPCOLESTR p = text; *p && ansi.size() <= 38; ++p) {
    if (*p > 0x7F) return CO_E_CLASSSTRING;
    ansi.push_back(static_cast<char>(*p));
  }
  std::optional<GUID> guid = emberbox::platform::GuidFromString(ansi);
  if (!guid) return CO_E_CLASSSTRING;
  *clsid = *guid;
  return S_OK;
}
