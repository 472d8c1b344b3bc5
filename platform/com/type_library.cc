/*
 * Implements BSTRs on the task allocator, a read-only ITypeLib built from a text section of a
 * module file, and the registry writes and deletes for a library's TypeLib entry. LoadTypeLibEx
 * reads the section, parses it into attributes and strings, and wraps them in a TypeLibrary;
 * RegisterTypeLib queries any ITypeLib for those values through GetLibAttr and GetDocumentation
 * and writes them under HKEY_CLASSES_ROOT; UnRegisterTypeLib removes one locale and clears the
 * version and library keys once nothing else remains. Both registry functions build their key
 * names with TypeLibraryKey and LcidKey, so they address the same keys.
 */
#include "platform/com/type_library.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/shell/module_resources.h"
#include "platform/com/utf_conversion.h"
#include "platform/files/paths.h"
#include "platform/com/platform_object.h"
#include "platform/registry/registry.h"
#include "platform/com/task_allocator.h"

// --- Automation strings: a 32-bit byte count, the characters, a NUL; the pointer is to the characters.

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  const std::u16string_view chars(text);
  // One block holds the 4-byte length, the characters and a terminator: "ab" takes 4 + 3*2 = 10
  // bytes, with the prefix holding 4.
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(DWORD) + (chars.size() + 1) * sizeof(OLECHAR)));
  if (!block) return nullptr;
  const DWORD bytes = static_cast<DWORD>(chars.size() * sizeof(OLECHAR));
  std::memcpy(block, &bytes, sizeof bytes);
  auto* string = reinterpret_cast<BSTR>(block + sizeof(DWORD));
  std::memcpy(string, chars.data(), bytes);
  string[chars.size()] = u'\0';
  return string;
}

void SysFreeString(BSTR text) {
  // Steps back over the length prefix to reach the pointer the task allocator handed out.
  if (text) CoTaskMemFree(reinterpret_cast<BYTE*>(text) - sizeof(DWORD));
}

UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  DWORD bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<BYTE*>(text) - sizeof(DWORD), sizeof bytes);
  // The prefix counts bytes, so the length in characters is half of it.
  return bytes / sizeof(OLECHAR);
}

namespace emberbox::platform {

std::string TypeLibraryKey(const GUID& libid, WORD major, WORD minor) {
  char version[16];
  // Both parts are in hexadecimal without padding: version 1.10 becomes "1.a".
  std::snprintf(version, sizeof version, "%x.%x", major, minor);
  return "TypeLib\\" + GuidToString(libid) + "\\" + version;
}

namespace {

struct LibraryText {
  std::string name;
  std::string help;
  TLIBATTR attributes{};
};

// "name=...\nhelp=...\nlibid={...}\nversion=1.0\n"; false when the libid or the version is missing or
// malformed.
bool ParseLibraryText(std::string_view text, LibraryText* library) {
  bool has_id = false, has_version = false;
  // The text carries no platform or locale: syskind is always win64, and lcid and flags stay zero
  // from value-initialisation.
  library->attributes.syskind = SYS_WIN64;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a trailing newline the last line is the rest of the text; lines without '=' and
    // unknown keys are skipped, and a repeated key overwrites the earlier one.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "name") {
      library->name = value;
    } else if (key == "help") {
      library->help = value;
    } else if (key == "libid") {
      std::optional<GUID> id = GuidFromString(value);
      if (!id) return false;
      library->attributes.guid = *id;
      has_id = true;
    } else if (key == "version") {
      unsigned major = 0, minor = 0;
      char extra = 0;
      // The extra %c makes trailing characters count: "1.0" scans 2 fields and passes, while
      // "1.0b" scans 3 and is refused.
      if (std::sscanf(std::string(value).c_str(), "%u.%u%c", &major, &minor, &extra) != 2 || major > 0xFFFF ||
          minor > 0xFFFF) {
        return false;
      }
      library->attributes.wMajorVerNum = static_cast<WORD>(major);
      library->attributes.wMinorVerNum = static_cast<WORD>(minor);
      has_version = true;
    }
  }
  return has_id && has_version;
}

BSTR NewBstr(const std::string& text) { return SysAllocString(Utf8ToWide(text).c_str()); }

class TypeLibrary : public Implements<PlatformObject, ITypeLib> {
 public:
  explicit TypeLibrary(LibraryText text) : text_(std::move(text)) {}

  // The library describes no types, so every type lookup fails with TYPE_E_ELEMENTNOTFOUND and
  // name searches report nothing found.
  UINT GetTypeInfoCount() override { return 0; }
  HRESULT GetTypeInfo(UINT, ITypeInfo** info) override { return NoType(info); }
  HRESULT GetTypeInfoType(UINT, int*) override { return TYPE_E_ELEMENTNOTFOUND; }
  HRESULT GetTypeInfoOfGuid(REFGUID, ITypeInfo** info) override { return NoType(info); }
  HRESULT GetLibAttr(TLIBATTR** attributes) override {
    if (!attributes) return E_INVALIDARG;
    *attributes = static_cast<TLIBATTR*>(CoTaskMemAlloc(sizeof(TLIBATTR)));
    if (!*attributes) return E_OUTOFMEMORY;
    **attributes = text_.attributes;
    return S_OK;
  }
  HRESULT GetTypeComp(ITypeComp** comp) override {
    if (comp) *comp = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc_string, DWORD* help_context, BSTR* help_file) override {
    if (index != -1) return TYPE_E_ELEMENTNOTFOUND;
    if (name && !(*name = NewBstr(text_.name))) return E_OUTOFMEMORY;
    if (doc_string && !(*doc_string = NewBstr(text_.help))) {
      // When the help string cannot be allocated, the name already allocated is freed so the
      // failed call leaves the caller nothing to free.
      if (name) SysFreeString(*name);
      return E_OUTOFMEMORY;
    }
    if (help_context) *help_context = 0;
    if (help_file) *help_file = nullptr;
    return S_OK;
  }
  HRESULT IsName(LPOLESTR, ULONG, BOOL* found) override {
    if (!found) return E_INVALIDARG;
    *found = FALSE;
    return S_OK;
  }
  HRESULT FindName(LPOLESTR, ULONG, ITypeInfo**, MEMBERID*, WORD* found) override {
    if (!found) return E_INVALIDARG;
    *found = 0;
    return S_OK;
  }
  void ReleaseTLibAttr(TLIBATTR* attributes) override { CoTaskMemFree(attributes); }

 private:
  static HRESULT NoType(ITypeInfo** info) {
    if (info) *info = nullptr;
    return TYPE_E_ELEMENTNOTFOUND;
  }
  LibraryText text_;
};

std::string FromWide(LPCOLESTR text) { return text ? WideToUtf8(std::u16string_view(text)) : std::string(); }

const char* SysKindName(SYSKIND kind) {
  switch (kind) {
    case SYS_WIN16: return "win16";
    case SYS_WIN32: return "win32";
    case SYS_MAC: return "mac";
    // Any value not named above also falls through to win64.
    case SYS_WIN64: break;
  }
  return "win64";
}

std::string LcidKey(LCID lcid, SYSKIND kind) {
  char text[16];
  // Example: LCID 0x409 on win64 gives "409\win64".
  std::snprintf(text, sizeof text, "%x", lcid);
  return std::string(text) + "\\" + SysKindName(kind);
}

// Creates `sub_key` under `key` and sets its default value to `value`.
bool WriteDefault(HKEY key, const std::string& sub_key, const std::string& value) {
  HKEY handle;
  if (RegCreateKeyExA(key, sub_key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &handle,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LSTATUS set = RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                     static_cast<DWORD>(value.size() + 1));
  RegCloseKey(handle);
  return set == ERROR_SUCCESS;
}

}  // namespace

}  // namespace emberbox::platform

using namespace emberbox::platform;

HRESULT LoadTypeLibEx(LPCOLESTR file, REGKIND, ITypeLib** library) {
  if (!library) return E_INVALIDARG;
  *library = nullptr;
  return ComCall([&]() -> HRESULT {
    std::string path = FromWide(file);
    // A ':' as second character marks a Windows drive path, which must resolve with nothing
    // missing; anything else is used as a host path as it is.
    if (path.size() >= 2 && path[1] == ':') {
      ResolvedPath resolved;
      if (ResolveWindowsPath(path, &resolved) != ERROR_SUCCESS || resolved.missing != ERROR_SUCCESS) {
        return TYPE_E_CANTLOADLIBRARY;
      }
      path = resolved.host;
    }
    std::string text;
    LibraryText parsed;
    // Only resource 1 is read; the REGKIND argument is not consulted, so loading never registers.
    if (!ReadElfSection(path, ".emberbox.typelib.1", &text) || !ParseLibraryText(text, &parsed)) {
      return TYPE_E_CANTLOADLIBRARY;
    }
    *library = new TypeLibrary(std::move(parsed));
    (*library)->AddRef();
    return S_OK;
  });
}

HRESULT RegisterTypeLib(ITypeLib* library, LPCOLESTR full_path, LPCOLESTR help_dir) {
  if (!library || !full_path) return E_INVALIDARG;
  return ComCall([&]() -> HRESULT {
    TLIBATTR* attributes = nullptr;
    if (HRESULT hr = library->GetLibAttr(&attributes); FAILED(hr)) return hr;
    // The attributes are copied out before ReleaseTLibAttr so the rest of the function does not
    // depend on the library's block.
    const TLIBATTR attr = *attributes;
    library->ReleaseTLibAttr(attributes);
    BSTR name = nullptr, doc = nullptr;
    if (HRESULT hr = library->GetDocumentation(-1, &name, &doc, nullptr, nullptr); FAILED(hr)) return hr;
    // The help string is preferred, falling back to the name when it is null or empty.
    std::string shown = FromWide(doc && *doc ? doc : name);
    SysFreeString(name);
    SysFreeString(doc);

    HKEY key;
    const std::string library_key = TypeLibraryKey(attr.guid, attr.wMajorVerNum, attr.wMinorVerNum);
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, library_key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
      return TYPE_E_REGISTRYACCESS;
    }
    bool ok = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(shown.c_str()),
                             static_cast<DWORD>(shown.size() + 1)) == ERROR_SUCCESS;
    // Chained with && so the first failed write stops the rest, and keys already written are left
    // in place.
    ok = ok && WriteDefault(key, LcidKey(attr.lcid, attr.syskind), FromWide(full_path));
    // FLAGS is written in decimal, unlike the hexadecimal key names.
    ok = ok && WriteDefault(key, "FLAGS", std::to_string(attr.wLibFlags));
    if (ok) {
      HKEY help = nullptr;
      // HELPDIR is always created; it gets a default value only when a help folder was passed.
      ok = RegCreateKeyExA(key, "HELPDIR", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &help, nullptr) ==
           ERROR_SUCCESS;
      if (ok && help_dir) {
        const std::string folder = FromWide(help_dir);
        ok = RegSetValueExA(help, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                            static_cast<DWORD>(folder.size() + 1)) == ERROR_SUCCESS;
      }
      if (help) RegCloseKey(help);
    }
    RegCloseKey(key);
    return ok ? S_OK : TYPE_E_REGISTRYACCESS;
  });
}

HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND syskind) {
  return ComCall([&]() -> HRESULT {
    const std::string library_key = TypeLibraryKey(libid, major, minor);
    const std::string path_key = LcidKey(lcid, syskind);
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, library_key.c_str(), 0, KEY_READ | KEY_WRITE | DELETE, &key) !=
        ERROR_SUCCESS) {
      return E_INVALIDARG;
    }
    HKEY path;
    // Checks that this locale is registered before deleting anything, so an unknown locale leaves
    // the registry untouched.
    if (RegOpenKeyExA(key, path_key.c_str(), 0, KEY_QUERY_VALUE, &path) != ERROR_SUCCESS) {
      RegCloseKey(key);
      return E_INVALIDARG;
    }
    RegCloseKey(path);
    RegDeleteKeyA(key, path_key.c_str());
    // After the platform subkey, the locale key ("409" of "409\win64") is deleted too.
    RegDeleteKeyA(key, path_key.substr(0, path_key.find('\\')).c_str());
    // FLAGS and HELPDIR go, with the version's key, only when no other locale is registered.
    bool others = false;
    for (DWORD i = 0;; ++i) {
      char name[256];
      DWORD size = sizeof name;
      if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      const std::string_view sub(name, size);
      // Any remaining subkey other than FLAGS and HELPDIR, compared case-insensitively, is taken
      // as another registered locale.
      if (!EqualsIgnoreCase(sub, "FLAGS") && !EqualsIgnoreCase(sub, "HELPDIR")) others = true;
    }
    if (!others) {
      RegDeleteKeyA(key, "FLAGS");
      RegDeleteKeyA(key, "HELPDIR");
    }
    RegCloseKey(key);
    if (!others) {
      RegDeleteKeyA(HKEY_CLASSES_ROOT, library_key.c_str());
      // Cutting at the last backslash turns "TypeLib\{LIBID}\1.0" into the library's own key
      // "TypeLib\{LIBID}".
      RegDeleteKeyA(HKEY_CLASSES_ROOT, library_key.substr(0, library_key.find_last_of('\\')).c_str());
    }
    return S_OK;
  });
}
