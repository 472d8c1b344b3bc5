/*
 * Implements the clipboard-format registry and an in-memory IDataObject. RegisterClipboardFormatA
 * hands out ids from 0xC000 to 0xFFFF under a mutex, giving the same id to names that FoldCase
 * maps alike. CreateDataObject wraps FormatBlocks, pairs of a format and its bytes, in a
 * TDataObject. It offers each format only as content in an HGLOBAL, copies the bytes into a fresh
 * HGLOBAL on every GetData, and hands out a TEnumFormatEtc over a copy of the format list.
 * ReleaseStgMedium frees what GetData gave.
 */
#include "platform/com/data_object.h"

#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/base/last_error.h"
#include "platform/com/com_object.h"
#include "platform/com/platform_object.h"
#include "platform/files/paths.h"

namespace {

// --- Clipboard formats

class FormatRegistry {
 public:
  static FormatRegistry& Get() {
    // The registry is allocated and never destroyed, so calls made while other statics are being
    // destroyed still find it.
    static FormatRegistry* registry = new FormatRegistry;
    return *registry;
  }

  UINT Register(std::string_view name) {
    std::string key = emberbox::platform::FoldCase(name);
    std::lock_guard lock(mutex_);
    auto it = ids_.find(key);
    if (it != ids_.end()) return it->second;
    // Once 0xFFFF has been given, next_ is 0x10000 and each new name fails. Names already
    // registered still get their ids because the lookup comes first.
    if (next_ > kLast) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    ids_.emplace(std::move(key), next_);
    // Returns the id and then moves past it: the first name gets 0xC000, the second 0xC001.
    return next_++;
  }

 private:
  static constexpr UINT kLast = 0xFFFF;
  std::mutex mutex_;
  std::unordered_map<std::string, UINT> ids_;
  UINT next_ = 0xC000;
};

// --- The platform's COM objects

using emberbox::platform::ComCall;
using emberbox::platform::FormatBlocks;
using emberbox::platform::Implements;

FORMATETC HGlobalFormat(CLIPFORMAT format) { return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

class TEnumFormatEtc : public Implements<emberbox::platform::PlatformObject, IEnumFORMATETC> {
 public:
  TEnumFormatEtc(std::vector<FORMATETC> formats, size_t position)
      : formats_(std::move(formats)), position_(position) {}

  // Only one element may be asked for when fetched is null. Example: with 3 formats at position 2
  // and celt 2, one is given, *fetched is 1 and the answer is S_FALSE.
  HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    if (celt == 0) return S_OK;
    if (!rgelt || (!fetched && celt != 1)) return E_INVALIDARG;
    ULONG given = 0;
    while (given < celt && position_ < formats_.size()) rgelt[given++] = formats_[position_++];
    if (fetched) *fetched = given;
    return given == celt ? S_OK : S_FALSE;
  }

  HRESULT Skip(ULONG celt) override {
    size_t left = formats_.size() - position_;
    // Clamps at the end: with 3 formats at position 1 and celt 5, left is 2, position becomes 3
    // and the answer is S_FALSE.
    position_ += celt <= left ? celt : left;
    return celt <= left ? S_OK : S_FALSE;
  }

  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }

  HRESULT Clone(IEnumFORMATETC** enumerator) override {
    if (!enumerator) return E_INVALIDARG;
    *enumerator = nullptr;
    return ComCall([&]() -> HRESULT {
      // The clone copies the list and the position, then moves on its own. A failed allocation
      // becomes an HRESULT through ComCall, leaving *enumerator null.
      auto* copy = new TEnumFormatEtc(formats_, position_);
      copy->AddRef();
      *enumerator = copy;
      return S_OK;
    });
  }

 private:
  std::vector<FORMATETC> formats_;
  size_t position_;
};

class TDataObject : public Implements<emberbox::platform::PlatformObject, IDataObject> {
 public:
  explicit TDataObject(FormatBlocks blocks) : blocks_(std::move(blocks)) {}

  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!medium) return E_INVALIDARG;
    *medium = STGMEDIUM{TYMED_NULL, nullptr, nullptr};
    const std::string* bytes = nullptr;
    HRESULT found = Find(format, &bytes);
    if (FAILED(found)) return found;
    // Each call gets its own copy, and pUnkForRelease stays null, so ReleaseStgMedium frees the
    // HGLOBAL.
    HGLOBAL copy = emberbox::platform::GlobalFromBytes(*bytes);
    if (!copy) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = copy;
    return S_OK;
  }

  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }

  HRESULT QueryGetData(FORMATETC* format) override {
    const std::string* bytes = nullptr;
    return Find(format, &bytes);
  }

  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* format_out) override {
    if (format_out) format_out->ptd = nullptr;
    return E_NOTIMPL;
  }

  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }

  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) override {
    if (!enumerator) return E_INVALIDARG;
    *enumerator = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    return ComCall([&]() -> HRESULT {
      std::vector<FORMATETC> formats;
      // The formats follow the blocks' order. A format that appears twice is listed twice, but
      // Find only ever answers the first of them.
      for (const auto& block : blocks_) formats.push_back(HGlobalFormat(block.first));
      auto* e = new TEnumFormatEtc(std::move(formats), 0);
      e->AddRef();
      *enumerator = e;
      return S_OK;
    });
  }

  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD* connection) override {
    if (connection) *connection = 0;
    return E_NOTIMPL;
  }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA** enumerator) override {
    if (enumerator) *enumerator = nullptr;
    return E_NOTIMPL;
  }

 private:
  // The first block with the format decides the answer. A tymed such as TYMED_HGLOBAL |
  // TYMED_ISTREAM passes because only the HGLOBAL bit is tested.
  HRESULT Find(const FORMATETC* format, const std::string** bytes) const {
    if (!format) return E_INVALIDARG;
    for (const auto& block : blocks_) {
      if (block.first != format->cfFormat) continue;
      if (format->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
      if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
      *bytes = &block.second;
      return S_OK;
    }
    return DV_E_FORMATETC;
  }

  FormatBlocks blocks_;
};

}  // namespace

UINT RegisterClipboardFormatA(LPCSTR name) {
  // A null or empty name is refused before any lookup.
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  try {
    return FormatRegistry::Get().Register(name);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (!medium) return;
  // When pUnkForRelease is set, only it is released and the HGLOBAL is left alone. Either way the
  // medium ends as TYMED_NULL.
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) {
    GlobalFree(medium->hGlobal);
  }
  *medium = STGMEDIUM{TYMED_NULL, nullptr, nullptr};
}

namespace emberbox::platform {

LONG OleObjectCount() { return PlatformObjectCount(); }

IDataObject* CreateDataObject(FormatBlocks blocks) {
  try {
    auto* object = new TDataObject(std::move(blocks));
    // The caller owns the reference this AddRef adds, and a failed new answers null.
    object->AddRef();
    return object;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace emberbox::platform
