// OLE data transfer: global memory blocks, FORMATETC and STGMEDIUM, IDataObject with its format
// enumerator, registered clipboard formats, the DROPFILES file list with DragQueryFileA, and a plain
// data object that offers blocks of bytes.
//
// Global memory blocks are zero-filled when made and always known to the platform: a stale or foreign
// HGLOBAL is ERROR_INVALID_HANDLE (0 or null from the call), never undefined behaviour. GlobalSize is
// the size asked for. DragQueryFileA reads a block defensively: it never reads past GlobalSize, an
// offset to the list outside the block or into the header gives no files, and a name without its
// closing NUL is not a file. ANSI text is UTF-8; a wide list is UTF-16LE.
//
// The data objects and format enumerators made here belong to the platform, not to the module that
// asks for them: they are not in a module's DllCanUnloadNow count but in OleObjectCount(). GetData
// hands out a fresh copy of a block, which the receiver frees with ReleaseStgMedium.
//
// Everything is thread-safe except the use of one object from two threads at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/com.h"

// Global memory.
using HGLOBAL = HANDLE;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// A zero-filled block of `bytes` bytes; null when out of memory. A GMEM_FIXED handle is the block's
// own address; a GMEM_MOVEABLE one is not and must be locked to reach the bytes. Other flags do not
// matter here.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's address, counting one lock; null for an unknown handle.
LPVOID GlobalLock(HGLOBAL memory);
// Takes one lock back: nonzero while locks remain; 0 when none remain (last error NO_ERROR) or when the
// block was not locked (ERROR_NOT_LOCKED) or is unknown (ERROR_INVALID_HANDLE).
BOOL GlobalUnlock(HGLOBAL memory);
// The block's size; 0 for an unknown handle.
SIZE_T GlobalSize(HGLOBAL memory);
// Frees the block, locked or not: null on success (and for null), the handle itself when unknown.
HGLOBAL GlobalFree(HGLOBAL memory);

// Clipboard formats.
using CLIPFORMAT = WORD;
constexpr CLIPFORMAT CF_TEXT = 1;
constexpr CLIPFORMAT CF_HDROP = 15;

// The id of the format called `name`: the same id for the same name in any ASCII case for the life of
// the process, ids from 0xC000 up. 0 for a null or empty name, or when the ids are used up.
UINT RegisterClipboardFormatA(LPCSTR name);

// What a data transfer asks for and what it hands over.
struct DVTARGETDEVICE;
struct IAdviseSink;
struct IEnumSTATDATA;

constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD TYMED_NULL = 0;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD TYMED_FILE = 2;
constexpr DWORD TYMED_ISTREAM = 4;
constexpr DWORD DATADIR_GET = 1;
constexpr DWORD DATADIR_SET = 2;

constexpr HRESULT DV_E_FORMATETC = MakeHresult(0x80040064);
constexpr HRESULT DV_E_TYMED = MakeHresult(0x80040069);
constexpr HRESULT DV_E_DVASPECT = MakeHresult(0x8004006B);

struct FORMATETC {
  CLIPFORMAT cfFormat;
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
};

// Only global memory is handed over on this platform.
struct STGMEDIUM {
  DWORD tymed;
  HGLOBAL hGlobal;
  IUnknown* pUnkForRelease;
};

// Frees what the medium holds: releases pUnkForRelease when there is one, else frees the global
// block. Leaves the medium empty (TYMED_NULL); an empty or null medium is left alone.
void ReleaseStgMedium(STGMEDIUM* medium);

inline constexpr IID IID_IEnumFORMATETC{0x00000103, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDataObject{0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IEnumFORMATETC : IUnknown {
  static constexpr const IID& iid = IID_IEnumFORMATETC;
  virtual HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumFORMATETC** enumerator) = 0;
};

struct IDataObject : IUnknown {
  static constexpr const IID& iid = IID_IDataObject;
  virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT QueryGetData(FORMATETC* format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC* format_in, FORMATETC* format_out) = 0;
  virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) = 0;
  virtual HRESULT DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT DUnadvise(DWORD connection) = 0;
  virtual HRESULT EnumDAdvise(IEnumSTATDATA** enumerator) = 0;
};
using LPDATAOBJECT = IDataObject*;

// The dropped-files list (CF_HDROP): this header, then at pFiles bytes from the block's start the
// names, each ended by a NUL, the list ended by one more NUL; ANSI names, or UTF-16 when fWide.
struct POINT {
  LONG x;
  LONG y;
};
struct DROPFILES {
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  BOOL fWide;
};
using HDROP = HGLOBAL;

// With `file` 0xFFFFFFFF: the number of names. With a null `buffer`: the length in bytes of name
// `file` (a wide name as UTF-8), without its NUL. Otherwise copies name `file` into `buffer`, cut to
// `size` - 1 bytes and NUL-terminated, and returns the bytes copied without the NUL. 0 for a name that
// is not there (the buffer then holds an empty name), a `size` of 0 (nothing written), or a block that
// is not a file list.
UINT DragQueryFileA(HDROP drop, UINT file, LPSTR buffer, UINT size);

namespace emberbox::platform {

// Every name of the file list in `drop`, in order, each whole and as DragQueryFileA hands it out (a
// wide name as UTF-8); empty for a block that is not a file list, and when out of memory. One walk of
// the list: DragQueryFileA walks it anew for each name asked, which for a drop of tens of thousands
// of files takes minutes.
std::vector<std::string> DropFileNames(HDROP drop);

// Which kind of Windows platform this is, as the system tells them apart: 0 Windows 95, 1 Windows 98,
// 2 Windows NT 3, 3 the NT family from version 4 on. This platform answers as the last: 3.
int PlatformKind();

// UTF-8 to UTF-16 and back. A byte that does not start a well-formed UTF-8 sequence, and a lone
// surrogate, become U+FFFD.
std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);

// The live global memory blocks, and the live data objects and format enumerators of this platform.
SIZE_T GlobalBlockCount();
LONG OleObjectCount();

// A new moveable block holding `bytes`; null when out of memory.
HGLOBAL GlobalFromBytes(std::string_view bytes);

enum class DropForm { kAnsi, kWide };

// The bytes of a DROPFILES block listing `paths` (UTF-8), ANSI or wide.
std::string DropFilesBlock(const std::vector<std::string>& paths, DropForm form);

// The bytes of a name-mapping block ("FileNameMap", or "FileNameMapW" when wide): each name ended by
// a NUL (16-bit when wide), the whole ended by one more NUL.
std::string NameMapBlock(const std::vector<std::string>& names, bool wide);

// A data object that offers each block under its format (TYMED_HGLOBAL, DVASPECT_CONTENT), in the
// order given; with a reference for the caller, or null when out of memory. The blocks are taken as
// they are, so malformed ones can be offered too.
using FormatBlocks = std::vector<std::pair<CLIPFORMAT, std::string>>;
IDataObject* CreateDataObject(FormatBlocks blocks);

// A data object of dropped files: CF_HDROP listing `paths`, and when `mapped_names` is given the
// name mapping under the registered format "FileNameMapW" (wide_names) or "FileNameMap".
IDataObject* CreatePathDataObject(const std::vector<std::string>& paths, DropForm form,
                                  const std::vector<std::string>* mapped_names = nullptr,
                                  bool wide_names = false);

}  // namespace emberbox::platform
