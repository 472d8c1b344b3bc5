// Type libraries: a module's TYPELIB resource loaded as an ITypeLib, and its registration under
// HKEY_CLASSES_ROOT\TypeLib, as COM servers register theirs. Also the automation strings (BSTR) the
// library's documentation comes in.
//
// A module's TYPELIB resource N is the ELF section ".emberbox.typelib.N" of its file, declared with
// EMBERBOX_TYPELIB_RESOURCE: text lines "name=", "help=", "libid=" (registry form) and
// "version=MAJOR.MINOR". A library here describes no types: it names the server and its help string.
//
// RegisterTypeLib writes, under TypeLib\{LIBID}\MAJOR.MINOR (both in hexadecimal): the default value
// (the help string, or the name when there is none), the subkey LCID\win64 (LCID in hexadecimal) whose
// default value is the library's file, FLAGS ("0") and HELPDIR (the help folder, when one is given).
// UnRegisterTypeLib takes them away again, and the library's own key when no other version is left.
// Thread-safe; one library object is used by one thread at a time.
#pragma once

#include <string>

#include "platform/com/com.h"

// Declares TYPELIB resource `id` of the module being built, with the text `text`.
#define EMBERBOX_TYPELIB_RESOURCE(id, text)                                                         \
  extern "C" __attribute__((section(".emberbox.typelib." #id), used, visibility("hidden")))       \
  const char emberbox_typelib_resource_##id[] = text

// Automation strings: UTF-16, counted, from the task allocator (free them with SysFreeString).
using BSTR = OLECHAR*;
BSTR SysAllocString(const OLECHAR* text);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

using LCID = DWORD;
using MEMBERID = LONG;
enum SYSKIND { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };
enum REGKIND { REGKIND_DEFAULT = 0, REGKIND_REGISTER = 1, REGKIND_NONE = 2 };

struct TLIBATTR {
  GUID guid;
  LCID lcid;
  SYSKIND syskind;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  WORD wLibFlags;
};

constexpr HRESULT TYPE_E_REGISTRYACCESS = MakeHresult(0x8002801C);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHresult(0x8002802B);
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = MakeHresult(0x80029C4A);

inline constexpr IID IID_ITypeLib{0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct ITypeInfo;
struct ITypeComp;

struct ITypeLib : IUnknown {
  static constexpr const IID& iid = IID_ITypeLib;
  virtual UINT GetTypeInfoCount() = 0;
  virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** info) = 0;
  virtual HRESULT GetTypeInfoType(UINT index, int* kind) = 0;
  virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;
  // The library's attributes, until ReleaseTLibAttr.
  virtual HRESULT GetLibAttr(TLIBATTR** attributes) = 0;
  virtual HRESULT GetTypeComp(ITypeComp** comp) = 0;
  // With index -1: the library's name, help string, help context and help file (each out optional).
  virtual HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc_string, DWORD* help_context,
                                   BSTR* help_file) = 0;
  virtual HRESULT IsName(LPOLESTR name, ULONG hash, BOOL* found) = 0;
  virtual HRESULT FindName(LPOLESTR name, ULONG hash, ITypeInfo** info, MEMBERID* ids, WORD* found) = 0;
  virtual void ReleaseTLibAttr(TLIBATTR* attributes) = 0;
};

// Loads TYPELIB resource 1 of the module file `file` (a host path, or a Windows path on a drive).
// TYPE_E_CANTLOADLIBRARY when the file has no such resource or it is malformed. Only REGKIND_NONE is
// honoured: nothing is registered on loading.
HRESULT LoadTypeLibEx(LPCOLESTR file, REGKIND kind, ITypeLib** library);

// Registers `library` as held by `full_path`, its help files in `help_dir` (may be null).
// TYPE_E_REGISTRYACCESS when a key or value cannot be written; what was written stays.
HRESULT RegisterTypeLib(ITypeLib* library, LPCOLESTR full_path, LPCOLESTR help_dir);

// Removes the registration of one version of a library. E_INVALIDARG when it is not registered.
HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND syskind);

namespace emberbox::platform {

// The TypeLib key of one version: "TypeLib\{LIBID}\1.0".
std::string TypeLibraryKey(const GUID& libid, WORD major, WORD minor);

}  // namespace emberbox::platform
