// Data objects: what a data transfer (a drop, the clipboard) asks for and hands over. FORMATETC and
// STGMEDIUM, IDataObject with its format enumerator, registered clipboard formats, and a plain data
// object that offers blocks of bytes.
//
// The data objects and format enumerators made here belong to the platform, not to the module that
// asks for them: they are not in a module's DllCanUnloadNow count but in OleObjectCount(). GetData
// hands out a fresh copy of a block, which the receiver frees with ReleaseStgMedium. Only global memory
// is handed over.
//
// Everything is thread-safe except the use of one object from two threads at once.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/global_memory.h"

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

namespace emberbox::platform {

// The live data objects and format enumerators of this platform.
LONG OleObjectCount();

// A data object that offers each block under its format (TYMED_HGLOBAL, DVASPECT_CONTENT), in the
// order given; with a reference for the caller, or null when out of memory. The blocks are taken as
// they are, so malformed ones can be offered too.
using FormatBlocks = std::vector<std::pair<CLIPFORMAT, std::string>>;
IDataObject* CreateDataObject(FormatBlocks blocks);

}  // namespace emberbox::platform
