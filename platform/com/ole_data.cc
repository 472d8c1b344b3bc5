/*
 * Implements the platform's OLE data transfer: global memory in a handle table, registered
 * clipboard formats, and a read-only IDataObject with its format enumerator over pairs of format
 * and byte string. It also handles the CF_HDROP file list. Data goes in as byte strings from
 * DropFilesBlock and NameMapBlock, is held by a TDataObject, and is copied into a fresh moveable
 * block on each GetData. DragQueryFileA and DropFileNames read it back, both through WalkDropList
 * under the block's lock. UTF-8 and UTF-16 conversion lives here too, turning invalid input into
 * U+FFFD.
 */
#include "platform/com/ole_data.h"

#include "platform/com/platform_object.h"

#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/com/com_object.h"
#include "platform/base/last_error.h"

// DropFilesBlock copies the header's bytes straight into the block and WalkDropList copies them
// back out, so the struct must be exactly these 20 bytes.
static_assert(sizeof(DROPFILES) == 20, "DROPFILES has the Win32 layout");
// Wide units are read back by memcpy into char16_t, so only a little-endian machine reads the
// UTF-16LE that AppendUnit writes.
static_assert(std::endian::native == std::endian::little, "wide text is written in the machine's byte order");

namespace {

// --- Global memory

struct FreeBytes {
  void operator()(unsigned char* bytes) const { std::free(bytes); }
};

struct GlobalBlock {
  std::unique_ptr<unsigned char, FreeBytes> bytes;
  SIZE_T size = 0;
  UINT locks = 0;
};

// Every live block by its handle: a fixed block's handle is its address, a moveable block's the
// address of its record.
class GlobalTable {
 public:
  static GlobalTable& Get() {
    static GlobalTable* table = new GlobalTable;  // never destroyed: blocks may be freed during exit
    return *table;
  }

  HGLOBAL Add(UINT flags, SIZE_T size) {
    auto block = std::make_unique<GlobalBlock>();
    // At least 1 byte, so a zero-size block still has a distinct non-null address.
    block->bytes.reset(static_cast<unsigned char*>(std::calloc(size ? size : 1, 1)));
    if (!block->bytes) return nullptr;
    block->size = size;
    HGLOBAL handle = (flags & GMEM_MOVEABLE) ? static_cast<HGLOBAL>(block.get()) : block->bytes.get();
    std::lock_guard lock(mutex_);
    blocks_.emplace(handle, std::move(block));
    return handle;
  }

  // Runs `use` on the block of `handle` under the table's lock; `fallback` for an unknown handle.
  template <typename Use, typename Result>
  Result With(HGLOBAL handle, Result fallback, Use use) {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(handle);
    if (it == blocks_.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return fallback;
    }
    return use(*it->second);
  }

  bool Remove(HGLOBAL handle) {
    // Declared before the lock_guard, so the block is destroyed outside the mutex.
    std::unique_ptr<GlobalBlock> gone;
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(handle);
    if (it == blocks_.end()) return false;
    gone = std::move(it->second);
    blocks_.erase(it);
    return true;
  }

  SIZE_T Count() {
    std::lock_guard lock(mutex_);
    return blocks_.size();
  }

 private:
  std::mutex mutex_;
  std::unordered_map<HGLOBAL, std::unique_ptr<GlobalBlock>> blocks_;
};

// --- Clipboard formats

class FormatRegistry {
 public:
  static FormatRegistry& Get() {
    static FormatRegistry* registry = new FormatRegistry;
    return *registry;
  }

  // Names are matched without regard to ASCII case: "FileNameMapW" and "filenamemapw" get the same
  // id.
  UINT Register(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    std::lock_guard lock(mutex_);
    auto it = ids_.find(key);
    // A name registered again gets its first id back.
    if (it != ids_.end()) return it->second;
    // Ids run from 0xC000 through 0xFFFF, which is 16384 names; after that, 0 is returned with
    // ERROR_NOT_ENOUGH_MEMORY.
    if (next_ > kLast) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    ids_.emplace(std::move(key), next_);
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

// Every format the data object offers is the content aspect, for any device, on an HGLOBAL, with
// lindex -1.
FORMATETC HGlobalFormat(CLIPFORMAT format) { return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

class TEnumFormatEtc : public Implements<emberbox::platform::PlatformObject, IEnumFORMATETC> {
 public:
  TEnumFormatEtc(std::vector<FORMATETC> formats, size_t position)
      : formats_(std::move(formats)), position_(position) {}

  // fetched may be null only when exactly one element is asked for. The enumerator stops at the
  // end and returns S_FALSE along with the count it did give.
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
    // Clamps at the end: skipping 5 with 2 left moves 2 and returns S_FALSE.
    size_t left = formats_.size() - position_;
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
      // The copy keeps the current position, so it goes on from where this enumerator stands.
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
    // Each call hands out a new moveable copy of the bytes, owned by the caller and freed through
    // ReleaseStgMedium; the medium was cleared just above, so a failure leaves TYMED_NULL.
    const std::string* bytes = nullptr;
    HRESULT found = Find(format, &bytes);
    if (FAILED(found)) return found;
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

  // ptd is nulled so callers see no target device.
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* format_out) override {
    if (format_out) format_out->ptd = nullptr;
    return E_NOTIMPL;
  }

  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }

  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) override {
    if (!enumerator) return E_INVALIDARG;
    *enumerator = nullptr;
    // Only the formats that can be got are enumerated.
    if (direction != DATADIR_GET) return E_NOTIMPL;
    return ComCall([&]() -> HRESULT {
      std::vector<FORMATETC> formats;
      // One FORMATETC per block, in the order of the blocks.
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
  // The first block with the format wins. Only then are aspect and medium checked, so a known
  // format with a wrong aspect gives DV_E_DVASPECT, not DV_E_FORMATETC.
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

// --- File lists

// Text units of a list in a block, read within the block only.
class UnitReader {
 public:
  UnitReader(const unsigned char* bytes, SIZE_T size, bool wide) : bytes_(bytes), wide_(wide) {
    // A wide list has size / 2 units, so an odd last byte is left out.
    units_ = wide ? size / 2 : size;
  }
  size_t units() const { return units_; }
  char16_t at(size_t i) const {
    if (!wide_) return static_cast<unsigned char>(bytes_[i]);
    char16_t unit;
    // memcpy, since pFiles may put the list at an odd offset in the block.
    std::memcpy(&unit, bytes_ + 2 * i, 2);
    return unit;
  }
  // Units [begin, end) as UTF-8.
  std::string Text(size_t begin, size_t end) const {
    if (!wide_) return std::string(reinterpret_cast<const char*>(bytes_) + begin, end - begin);
    std::u16string wide(end - begin, u'\0');
    std::memcpy(wide.data(), bytes_ + 2 * begin, 2 * (end - begin));
    return emberbox::platform::WideToUtf8(wide);
  }

 private:
  const unsigned char* bytes_;
  size_t units_;
  bool wide_;
};

void AppendUnit(std::string* out, char16_t unit, bool wide) {
  if (wide) {
    // Low byte first, whatever the machine: U+20AC goes out as AC 20.
    out->push_back(static_cast<char>(unit & 0xFF));
    out->push_back(static_cast<char>(unit >> 8));
  } else {
    out->push_back(static_cast<char>(unit));
  }
}

// Each text ended by a NUL, then one more NUL, in UTF-8 or UTF-16LE.
void AppendTextList(std::string* out, const std::vector<std::string>& texts, bool wide) {
  for (const std::string& text : texts) {
    if (wide) {
      for (char16_t unit : emberbox::platform::Utf8ToWide(text)) AppendUnit(out, unit, wide);
    } else {
      out->append(text);
    }
    // An empty text writes a lone NUL, which a reader takes as the end of the list.
    AppendUnit(out, 0, wide);
  }
  AppendUnit(out, 0, wide);
}

}  // namespace

// --- Global memory

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  try {
    HGLOBAL handle = GlobalTable::Get().Add(flags, bytes);
    if (!handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

LPVOID GlobalLock(HGLOBAL memory) {
  return GlobalTable::Get().With(memory, static_cast<LPVOID>(nullptr), [](GlobalBlock& block) -> LPVOID {
    ++block.locks;
    return block.bytes.get();
  });
}

BOOL GlobalUnlock(HGLOBAL memory) {
  return GlobalTable::Get().With(memory, FALSE, [](GlobalBlock& block) -> BOOL {
    if (block.locks == 0) {
      SetLastError(ERROR_NOT_LOCKED);
      return FALSE;
    }
    // The last unlock reports FALSE with ERROR_SUCCESS, apart from the ERROR_NOT_LOCKED case.
    if (--block.locks > 0) return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
  });
}

SIZE_T GlobalSize(HGLOBAL memory) {
  return GlobalTable::Get().With(memory, SIZE_T{0}, [](GlobalBlock& block) { return block.size; });
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  if (!memory) return nullptr;
  // Locks do not keep a block alive.
  if (GlobalTable::Get().Remove(memory)) return nullptr;
  SetLastError(ERROR_INVALID_HANDLE);
  return memory;
}

// --- Formats and media

UINT RegisterClipboardFormatA(LPCSTR name) {
  // Null and empty names are refused before the registry is touched.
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
  // An owner in pUnkForRelease is released instead of freeing the HGLOBAL; either way the medium
  // ends as TYMED_NULL, so a second call does nothing.
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) {
    GlobalFree(medium->hGlobal);
  }
  *medium = STGMEDIUM{TYMED_NULL, nullptr, nullptr};
}

// --- DROPFILES

namespace {

// Walks the names of the file list in `drop` in order, calling `name(list, begin, end, index)` with
// the units of each until it returns false; returns the number of names walked past. A name without its
// NUL before the block's end is not a name; a block that is not a file list has none.
template <typename Name>
UINT WalkDropList(HDROP drop, Name name) {
  const SIZE_T block_size = GlobalSize(drop);
  // Checked before locking. GlobalSize gives 0 for an unknown handle, so this test also turns such
  // handles away.
  if (block_size < sizeof(DROPFILES)) return 0;
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(drop));
  if (!bytes) return 0;
  // Once the lock is held, this guard unlocks on every return below.
  struct Unlock {
    HGLOBAL h;
    ~Unlock() { GlobalUnlock(h); }
  } unlock{drop};

  DROPFILES header;
  std::memcpy(&header, bytes, sizeof header);
  // The list must start at or after the header and at or before the block's end; an offset equal
  // to the size gives an empty list.
  if (header.pFiles < sizeof(DROPFILES) || header.pFiles > block_size) return 0;
  const UnitReader list(bytes + header.pFiles, block_size - header.pFiles, header.fWide != 0);

  UINT index = 0;
  size_t start = 0;
  // Names are the runs between NULs. In "a\0b\0\0", the NULs at 1 and 3 end the names [0,1) and
  // [2,3), and the NUL at 4, where start is also 4, ends the list. A run that the block ends
  // before its NUL is never passed on.
  for (size_t i = 0; i < list.units(); ++i) {
    if (list.at(i) != 0) continue;
    if (i == start) break;  // the empty name that ends the list
    if (!name(list, start, i, index)) break;
    ++index;
    start = i + 1;
  }
  return index;
}

}  // namespace

UINT DragQueryFileA(HDROP drop, UINT file, LPSTR buffer, UINT size) {
  // Cleared up front, so a name that is not found leaves an empty string. The count query and a
  // size of 0 write nothing.
  if (file != 0xFFFFFFFF && buffer && size > 0) buffer[0] = '\0';
  UINT result = 0;
  const UINT count = WalkDropList(drop, [&](const UnitReader& list, size_t begin, size_t end, UINT index) {
    // Names before the wanted one are passed over; at the wanted one the walk stops by returning
    // false below.
    if (index != file) return true;
    try {
      std::string name = list.Text(begin, end);
      if (!buffer) {
        result = static_cast<UINT>(name.size());
      } else if (size > 0) {
        // Cut to size - 1 bytes: a 300-byte name in a 260-byte buffer copies 259.
        size_t copied = name.size() < size - 1 ? name.size() : size - 1;
        std::memcpy(buffer, name.data(), copied);
        buffer[copied] = '\0';
        result = static_cast<UINT>(copied);
      }
    } catch (const std::bad_alloc&) {
      // result stays 0 when out of memory.
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return false;
  });
  // For the count query no index matches, so the walk runs to the end and count is the number of
  // names.
  return file == 0xFFFFFFFF ? count : result;
}

namespace emberbox::platform {

int PlatformKind() { return 3; }

std::vector<std::string> DropFileNames(HDROP drop) {
  std::vector<std::string> names;
  try {
    // One walk collects every name in order.
    WalkDropList(drop, [&names](const UnitReader& list, size_t begin, size_t end, UINT) {
      names.push_back(list.Text(begin, end));
      return true;
    });
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    names.clear();
  }
  return names;
}

std::u16string Utf8ToWide(std::string_view text) {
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
      // 0x3F >> more keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
      // four. For C3 A9, value starts at 3 and becomes (3 << 6) | 0x29 = 0xE9.
      char32_t value = lead & (0x3F >> more);
      size_t k = 1;
      for (; k <= more && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80; ++k) {
        value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      }
      // The sequence is taken only if every continuation byte is present, the form is not
      // overlong, the value is within U+10FFFF and it is not a surrogate. Otherwise the lead byte
      // alone becomes U+FFFD and the next byte is read as a new lead.
      if (k > more && value >= kSmallest[more] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
        code = value;
        length = more + 1;
      }
    }
    // Above U+FFFF a surrogate pair is written: U+1F525 minus 0x10000 is 0xF525, giving D83D and
    // DD25.
    if (code >= 0x10000) {
      code -= 0x10000;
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
    // A high surrogate followed by a low one joins into one code point; a lone surrogate of either
    // kind becomes U+FFFD.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      // Three bytes for the rest of the BMP: U+20AC gives E2 82 AC.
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

SIZE_T GlobalBlockCount() { return GlobalTable::Get().Count(); }

LONG OleObjectCount() { return PlatformObjectCount(); }

HGLOBAL GlobalFromBytes(std::string_view bytes) {
  HGLOBAL memory = GlobalAlloc(GHND, bytes.size());
  if (!memory) return nullptr;
  if (!bytes.empty()) {
    // A zero-size block needs no copy.
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
  }
  return memory;
}

std::string DropFilesBlock(const std::vector<std::string>& paths, DropForm form) {
  const bool wide = form == DropForm::kWide;
  // pFiles is the header size, so the list follows at byte 20; pt and fNC are zero.
  DROPFILES header{sizeof(DROPFILES), POINT{0, 0}, FALSE, wide ? TRUE : FALSE};
  std::string block(reinterpret_cast<const char*>(&header), sizeof header);
  AppendTextList(&block, paths, wide);
  return block;
}

std::string NameMapBlock(const std::vector<std::string>& names, bool wide) {
  std::string block;
  AppendTextList(&block, names, wide);
  return block;
}

IDataObject* CreateDataObject(FormatBlocks blocks) {
  try {
    auto* object = new TDataObject(std::move(blocks));
    // The caller gets the only reference.
    object->AddRef();
    return object;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

IDataObject* CreatePathDataObject(const std::vector<std::string>& paths, DropForm form,
                                  const std::vector<std::string>* mapped_names, bool wide_names) {
  try {
    FormatBlocks blocks;
    // CF_HDROP is always the first block, so EnumFormatEtc lists it first.
    blocks.emplace_back(CF_HDROP, DropFilesBlock(paths, form));
    if (mapped_names) {
      UINT format = RegisterClipboardFormatA(wide_names ? "FileNameMapW" : "FileNameMap");
      // If the format cannot be registered, no object is made, rather than one without the
      // mapping.
      if (!format) return nullptr;
      blocks.emplace_back(static_cast<CLIPFORMAT>(format), NameMapBlock(*mapped_names, wide_names));
    }
    return CreateDataObject(std::move(blocks));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace emberbox::platform
