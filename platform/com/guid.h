// GUIDs: the 128-bit identifiers of COM classes and interfaces, and their registry form
// "{00000000-0000-0000-C000-000000000046}" (braces, upper-case hexadecimal), as StringFromCLSID writes
// it and CLSIDFromString reads it. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/windef.h"

using HRESULT = LONG;
using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
      if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
  }
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPCLSID = CLSID*;

inline constexpr GUID GUID_NULL{};

constexpr BOOL IsEqualGUID(REFGUID a, REFGUID b) { return a == b ? TRUE : FALSE; }
constexpr BOOL IsEqualIID(REFIID a, REFIID b) { return a == b ? TRUE : FALSE; }
constexpr BOOL IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b ? TRUE : FALSE; }

// Writes the registry form with its NUL into `text` (at least 39 characters); returns the number of
// characters written including the NUL, or 0 when `size` is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int size);

// The registry form in a new string from the task allocator (free it with CoTaskMemFree).
// E_OUTOFMEMORY when it cannot be allocated, E_INVALIDARG for a null `text`.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);

// Reads the registry form (hexadecimal digits in either case). CO_E_CLASSSTRING, with GUID_NULL in
// *clsid, for anything else; this platform knows no ProgIDs.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);

namespace emberbox::platform {

// The registry form as ANSI text, for the platform's and the system's own use.
std::string GuidToString(const GUID& guid);

// Parses the registry form; nothing for anything else.
std::optional<GUID> GuidFromString(std::string_view text);

}  // namespace emberbox::platform
