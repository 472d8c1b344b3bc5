/*
 * Converts between ShellLinkData and the binary link file layout. That layout is a fixed 0x4C-byte
 * header, then an optional item ID list, an optional LinkInfo block, counted strings and extra
 * data blocks. SerializeShellLink always writes Unicode strings and never writes LinkInfo or extra
 * data. ParseShellLink checks every length against the bytes and skips LinkInfo and extra data.
 * ShellLink is a COM object exposing IShellLinkA and IPersistFile. Its setters edit one
 * ShellLinkData and mark it dirty, while Load and Save carry it to and from disk through
 * ReadLinkFile and ReplaceLinkFile. A process-lifetime factory, registered for CLSID_ShellLink at
 * static initialization, creates these objects.
 */
#include "platform/shell/shell_link.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/com/com_object.h"
#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "platform/base/last_error.h"
#include "platform/com/platform_object.h"
#include "platform/com/task_allocator.h"
#include "platform/com/utf_conversion.h"

namespace emberbox::platform {

namespace {

// The header: its size, then the link class, the flags, and fields this platform leaves zero.
constexpr DWORD kHeaderSize = 0x4C;
// The 16-byte class follows the 4-byte size, so the flags start at 4 + 16 = 20.
constexpr size_t kClassOffset = 4;
constexpr size_t kFlagsOffset = 20;
// The 32 bytes between the end of the flags (24) and the icon index (56) are written as zero and
// skipped on reading.
constexpr size_t kIconIndexOffset = 56;
constexpr size_t kShowCommandOffset = 60;
// The 16-bit hot key ends at 66, and the last 76 - 66 = 10 header bytes stay zero.
constexpr size_t kHotKeyOffset = 64;

// LinkFlags.
constexpr DWORD kHasLinkTargetIdList = 0x1;
// LinkInfo is only ever skipped on reading, so it is lost on a later Save.
constexpr DWORD kHasLinkInfo = 0x2;
constexpr DWORD kHasName = 0x4;
constexpr DWORD kHasRelativePath = 0x8;
constexpr DWORD kHasWorkingDir = 0x10;
constexpr DWORD kHasArguments = 0x20;
constexpr DWORD kHasIconLocation = 0x40;
// Always set on writing. Strings are then UTF-16 and counted in code units rather than bytes.
constexpr DWORD kIsUnicode = 0x80;

// A link file larger than this is no link this platform made or will read.
constexpr DWORD kLargestLink = 1 << 20;

// Overwrites bytes in place, so `out` must already reach offset + 2.
void Put16(std::string* out, size_t offset, WORD value) {
  (*out)[offset] = static_cast<char>(value & 0xFF);
  (*out)[offset + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string* out, size_t offset, DWORD value) {
  for (int i = 0; i < 4; ++i) (*out)[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void Append16(std::string* out, WORD value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>(value >> 8));
}

// Data1, Data2 and Data3 are stored little-endian, and Data4's 8 bytes are stored as they are.
void PutGuid(std::string* out, size_t offset, const GUID& guid) {
  Put32(out, offset, guid.Data1);
  Put16(out, offset + 4, guid.Data2);
  Put16(out, offset + 6, guid.Data3);
  std::memcpy(out->data() + offset + 8, guid.Data4, 8);
}

// A little-endian reader that never reads past its bytes.
class Reader {
 public:
  // Every read checks left() first. A failed read leaves both the position and the output
  // unchanged.
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  size_t position() const { return position_; }
  size_t left() const { return bytes_.size() - position_; }
  bool Read16(WORD* value) {
    if (left() < 2) return false;
    *value = static_cast<WORD>(Byte(0) | Byte(1) << 8);
    position_ += 2;
    return true;
  }
  bool Read32(DWORD* value) {
    if (left() < 4) return false;
    *value = Byte(0) | Byte(1) << 8 | Byte(2) << 16 | static_cast<DWORD>(Byte(3)) << 24;
    position_ += 4;
    return true;
  }
  bool Take(size_t size, std::string_view* part) {
    if (left() < size) return false;
    *part = bytes_.substr(position_, size);
    position_ += size;
    return true;
  }

 private:
  // Unchecked: callers have already made sure i is below left().
  DWORD Byte(size_t i) const { return static_cast<unsigned char>(bytes_[position_ + i]); }
  std::string_view bytes_;
  size_t position_ = 0;
};

// True when `list` is a sequence of items, each at least its own length field, whose terminating zero
// is its last two bytes.
bool IsWholeIdList(std::string_view list) {
  // For example, 05 00 x y z 00 00 passes: cb 5 takes 3 bytes, then cb 0 arrives with nothing
  // left. A trailing byte after the zero would fail.
  Reader reader(list);
  while (true) {
    WORD cb = 0;
    if (!reader.Read16(&cb)) return false;
    if (cb == 0) return reader.left() == 0;
    std::string_view item;
    // A cb of 1 would be shorter than its own length field, and cb - 2 would wrap around.
    if (cb < 2 || !reader.Take(cb - 2u, &item)) return false;
  }
}

bool ReadString(Reader& reader, bool unicode, std::string* text) {
  WORD count = 0;
  std::string_view chars;
  // The count is in characters: a Unicode count of 3 takes 6 bytes.
  if (!reader.Read16(&count) || !reader.Take(unicode ? count * size_t{2} : count, &chars)) return false;
  if (!unicode) {
    text->assign(chars);
    return true;
  }
  // Each pair of bytes is one little-endian UTF-16 unit.
  std::u16string wide(count, u'\0');
  for (size_t i = 0; i < count; ++i) {
    wide[i] = static_cast<char16_t>(static_cast<unsigned char>(chars[2 * i]) |
                                    static_cast<unsigned char>(chars[2 * i + 1]) << 8);
  }
  *text = WideToUtf8(wide);
  return true;
}

void AppendString(std::string* out, const std::string& text) {
  std::u16string wide = Utf8ToWide(text);
  // The 16-bit count cannot exceed 0xFFFF, so longer text is cut to 65535 units.
  if (wide.size() > 0xFFFF) wide.resize(0xFFFF);
  Append16(out, static_cast<WORD>(wide.size()));
  for (char16_t unit : wide) Append16(out, unit);
}

}  // namespace

// Only nonempty strings are written, so an empty string and an absent one read back the same.
std::string SerializeShellLink(const ShellLinkData& link) {
  // These member pointers pair index by index with string_flags. They are in the same order as the
  // reading loop in ParseShellLink, and both lists must keep it.
  const std::string ShellLinkData::*strings[] = {&ShellLinkData::description, &ShellLinkData::relative_path,
                                                 &ShellLinkData::working_directory, &ShellLinkData::arguments,
                                                 &ShellLinkData::icon_location};
  const DWORD string_flags[] = {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments, kHasIconLocation};
  DWORD flags = kIsUnicode;
  if (!link.id_list.empty()) flags |= kHasLinkTargetIdList;
  for (size_t i = 0; i < std::size(strings); ++i) {
    if (!(link.*strings[i]).empty()) flags |= string_flags[i];
  }

  // The header starts zeroed, so the fields this platform leaves zero need no writes.
  std::string out(kHeaderSize, '\0');
  Put32(&out, 0, kHeaderSize);
  PutGuid(&out, kClassOffset, CLSID_ShellLink);
  Put32(&out, kFlagsOffset, flags);
  // A negative index survives the round trip: -1 is stored as 0xFFFFFFFF and cast back to -1 on
  // reading.
  Put32(&out, kIconIndexOffset, static_cast<DWORD>(link.icon_index));
  Put32(&out, kShowCommandOffset, static_cast<DWORD>(link.show_command));
  Put16(&out, kHotKeyOffset, link.hot_key);
  if (flags & kHasLinkTargetIdList) {
    // id_list keeps its own terminator, as SetIDList copies it with ILGetSize, so its size covers
    // the whole list.
    Append16(&out, static_cast<WORD>(link.id_list.size()));
    out += link.id_list;
  }
  for (size_t i = 0; i < std::size(strings); ++i) {
    if (flags & string_flags[i]) AppendString(&out, link.*strings[i]);
  }
  out.append(4, '\0');  // the terminal block: no extra data
  return out;
}

// `*link` is written only on success. Every failure leaves it untouched.
bool ParseShellLink(std::string_view bytes, ShellLinkData* link) {
  // The size check makes the fixed header reads below unable to fail, so their results go
  // unchecked.
  if (bytes.size() < kHeaderSize) return false;
  Reader reader(bytes);
  DWORD header_size = 0, flags = 0, icon_index = 0, show_command = 0;
  WORD hot_key = 0;
  std::string_view skipped;
  reader.Read32(&header_size);
  if (header_size != kHeaderSize) return false;
  std::string expected_class(16, '\0');
  PutGuid(&expected_class, 0, CLSID_ShellLink);
  // The class bytes are compared with what PutGuid would write.
  if (bytes.substr(kClassOffset, 16) != expected_class) return false;
  reader.Take(16, &skipped);
  reader.Read32(&flags);
  reader.Take(kIconIndexOffset - kFlagsOffset - 4, &skipped);
  reader.Read32(&icon_index);
  reader.Read32(&show_command);
  reader.Read16(&hot_key);
  reader.Take(kHeaderSize - kHotKeyOffset - 2, &skipped);

  ShellLinkData read;
  read.icon_index = static_cast<int>(icon_index);
  read.show_command = static_cast<int>(show_command);
  read.hot_key = hot_key;
  if (flags & kHasLinkTargetIdList) {
    WORD size = 0;
    std::string_view list;
    // The list must fill its declared size exactly with whole elements.
    if (!reader.Read16(&size) || !reader.Take(size, &list) || !IsWholeIdList(list)) return false;
    read.id_list.assign(list);
  }
  if (flags & kHasLinkInfo) {
    DWORD size = 0;
    // The LinkInfo size counts its own 4-byte field, so a size of 10 skips 6 more bytes.
    if (!reader.Read32(&size) || size < 4 || !reader.Take(size - 4, &skipped)) return false;
  }
  const bool unicode = (flags & kIsUnicode) != 0;
  const std::pair<DWORD, std::string*> strings[] = {{kHasName, &read.description},
                                                     {kHasRelativePath, &read.relative_path},
                                                     {kHasWorkingDir, &read.working_directory},
                                                     {kHasArguments, &read.arguments},
                                                     {kHasIconLocation, &read.icon_location}};
  // The strings are read in the order SerializeShellLink writes them. A missing flag leaves its
  // field empty.
  for (const auto& [flag, text] : strings) {
    if ((flags & flag) && !ReadString(reader, unicode, text)) return false;
  }
  // Extra data blocks, each at least its size and signature, up to the terminal block (whose size is
  // below 4). A file that ends before the terminal block is read all the same.
  while (reader.left() >= 4) {
    DWORD size = 0;
    reader.Read32(&size);
    if (size < 4) break;
    // A block of size 12 skips the 8 bytes after its size field. Block contents are discarded.
    if (size < 8 || !reader.Take(size - 4, &skipped)) return false;
  }
  *link = std::move(read);
  return true;
}

namespace {

// The file's bytes, read whole; none for a file too large to be a link. A Win32 error code.
DWORD ReadLinkFile(const std::string& path, std::string* bytes) {
  // The sharing mode lets other handles read or delete the file while it is being read.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD error = ERROR_SUCCESS;
  const DWORD size = GetFileSize(file, nullptr);
  if (size == INVALID_FILE_SIZE) {
    error = GetLastError();
  } else if (size <= kLargestLink) {
    bytes->assign(size, '\0');
    DWORD read = 0;
    if (!ReadFile(file, bytes->data(), size, &read, nullptr)) error = GetLastError();
    // Keeps only what was read, so a short read hands ParseShellLink fewer bytes.
    bytes->resize(read);
  }
  CloseHandle(file);
  return error;
}

// Writes `bytes` to `path` through a temporary file in the same folder. A Win32 error code.
DWORD ReplaceLinkFile(const std::string& path, const std::string& bytes) {
  // For example, "C:\Links\a.lnk" with process id 42 is written first as "C:\Links\.a.lnk.42.tmp".
  // The temporary file sits in the same folder as the link it replaces.
  const size_t slash = path.find_last_of('\\');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string temp = folder + "." + name + "." + std::to_string(getpid()) + ".tmp";
  // CREATE_ALWAYS overwrites a temporary file left under the same name.
  HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD written = 0;
  // Flushing before the move means the link is replaced only after the new bytes have reached the
  // file.
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && FlushFileBuffers(file);
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  if (ok && !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    error = GetLastError();
  }
  // Removes the temporary file after a failed write, flush or move. The old link is untouched in
  // every case.
  if (!ok) DeleteFileA(temp.c_str());
  return error;
}

std::string FromWide(LPCOLESTR text) {
  return text ? WideToUtf8(std::u16string_view(text)) : std::string();
}

// Always NUL-terminates and cuts to size - 1 characters: "hello" into 4 bytes gives "hel". A null
// buffer or a size of 0 or less writes nothing.
void CopyOut(const std::string& text, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

class ShellLink : public Implements<PlatformObject, IShellLinkA, IPersistFile> {
 public:
  // IShellLinkA
  HRESULT GetPath(LPSTR file, int size, WIN32_FIND_DATAA* data, DWORD) override {
    CopyOut("", file, size);
    if (data) std::memset(data, 0, sizeof *data);
    return S_FALSE;
  }
  // The copy comes from the task allocator, and the caller frees it, for example with ILFree.
  HRESULT GetIDList(LPITEMIDLIST* list) override {
    if (!list) return E_POINTER;
    *list = nullptr;
    if (link_.id_list.empty()) return S_FALSE;
    void* copy = CoTaskMemAlloc(link_.id_list.size());
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, link_.id_list.data(), link_.id_list.size());
    *list = static_cast<LPITEMIDLIST>(copy);
    return S_OK;
  }
  HRESULT SetIDList(LPCITEMIDLIST list) override {
    return Change([&] {
      // A null list clears the list, so Save then leaves out the ID list flag.
      link_.id_list = list ? std::string(reinterpret_cast<const char*>(list), ILGetSize(list)) : std::string();
    });
  }
  HRESULT GetDescription(LPSTR name, int size) override { return Get(link_.description, name, size); }
  HRESULT SetDescription(LPCSTR name) override { return Set(&link_.description, name); }
  HRESULT GetWorkingDirectory(LPSTR directory, int size) override {
    return Get(link_.working_directory, directory, size);
  }
  HRESULT SetWorkingDirectory(LPCSTR directory) override { return Set(&link_.working_directory, directory); }
  HRESULT GetArguments(LPSTR arguments, int size) override { return Get(link_.arguments, arguments, size); }
  HRESULT SetArguments(LPCSTR arguments) override { return Set(&link_.arguments, arguments); }
  HRESULT GetHotkey(WORD* hot_key) override {
    if (!hot_key) return E_POINTER;
    *hot_key = link_.hot_key;
    return S_OK;
  }
  HRESULT SetHotkey(WORD hot_key) override {
    return Change([&] { link_.hot_key = hot_key; });
  }
  HRESULT GetShowCmd(int* show_command) override {
    if (!show_command) return E_POINTER;
    *show_command = link_.show_command;
    return S_OK;
  }
  HRESULT SetShowCmd(int show_command) override {
    return Change([&] { link_.show_command = show_command; });
  }
  // The index is stored before the buffer is checked, so a null buffer still gets the index but
  // returns E_POINTER.
  HRESULT GetIconLocation(LPSTR icon_path, int size, int* icon_index) override {
    if (!icon_index) return E_POINTER;
    *icon_index = link_.icon_index;
    return Get(link_.icon_location, icon_path, size);
  }
  HRESULT SetIconLocation(LPCSTR icon_path, int icon_index) override {
    return Change([&] {
      // A null path clears the location. Set rejects null instead.
      link_.icon_location = icon_path ? icon_path : "";
      link_.icon_index = icon_index;
    });
  }
  HRESULT SetRelativePath(LPCSTR relative_path, DWORD) override { return Set(&link_.relative_path, relative_path); }
  HRESULT Resolve(HWND, DWORD) override { return S_OK; }
  HRESULT SetPath(LPCSTR) override { return E_NOTIMPL; }

  // IPersistFile
  HRESULT GetClassID(CLSID* class_id) override {
    if (!class_id) return E_POINTER;
    *class_id = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  // The data is parsed into a local first, so a failed Load leaves link_, file_ and dirty_ as they
  // were.
  HRESULT Load(LPCOLESTR file_name, DWORD) override {
    return ComCall([&]() -> HRESULT {
      if (!file_name) return E_INVALIDARG;
      const std::string path = FromWide(file_name);
      std::string bytes;
      if (DWORD error = ReadLinkFile(path, &bytes); error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
      ShellLinkData read;
      if (!ParseShellLink(bytes, &read)) return E_FAIL;
      link_ = std::move(read);
      file_ = path;
      dirty_ = false;
      return S_OK;
    });
  }
  HRESULT Save(LPCOLESTR file_name, BOOL remember) override {
    return ComCall([&]() -> HRESULT {
      // A null name saves to the remembered file. With none remembered, the result is
      // E_INVALIDARG.
      const std::string path = file_name ? FromWide(file_name) : file_;
      if (path.empty()) return E_INVALIDARG;
      if (DWORD error = ReplaceLinkFile(path, SerializeShellLink(link_)); error != ERROR_SUCCESS) {
        return HRESULT_FROM_WIN32(error);
      }
      // Saving a copy under another name without `remember` keeps the current file and the dirty
      // state.
      if (remember || !file_name) {
        file_ = path;
        dirty_ = false;
      }
      return S_OK;
    });
  }
  HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
  // The caller frees the string with the task allocator. No remembered file gives S_FALSE and
  // null.
  HRESULT GetCurFile(LPOLESTR* file_name) override {
    if (!file_name) return E_POINTER;
    *file_name = nullptr;
    if (file_.empty()) return S_FALSE;
    const std::u16string wide = Utf8ToWide(file_);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!copy) return E_OUTOFMEMORY;
    std::copy(wide.begin(), wide.end(), copy);
    copy[wide.size()] = u'\0';
    *file_name = copy;
    return S_OK;
  }

 protected:
  void* GetInterface(REFIID riid) override {
    // IPersist is answered with the IPersistFile pointer. Every other IID goes to Implements.
    if (IsEqualIID(riid, IID_IPersist)) return static_cast<IPersistFile*>(this);
    return Implements::GetInterface(riid);
  }

 private:
  template <typename Body>
  HRESULT Change(Body&& body) {
    return ComCall([&]() -> HRESULT {
      body();
      dirty_ = true;
      return S_OK;
    });
  }
  HRESULT Set(std::string* field, LPCSTR text) {
    // A null string is refused here, unlike SetIconLocation, which takes null as empty.
    if (!text) return E_INVALIDARG;
    return Change([&] { *field = text; });
  }
  static HRESULT Get(const std::string& field, LPSTR buffer, int size) {
    if (!buffer) return E_POINTER;
    CopyOut(field, buffer, size);
    return S_OK;
  }

  ShellLinkData link_;
  std::string file_;
  bool dirty_ = false;
};

// The class's factory: the platform's own, alive as long as the process.
class ShellLinkFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // No count is kept, since the factory is never destroyed.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return ComCall([&] {
      auto* link = new ShellLink;
      // The reference taken here is released after QueryInterface, so only the caller's reference
      // keeps the object.
      link->AddRef();
      HRESULT hr = link->QueryInterface(riid, object);
      link->Release();
      return hr;
    });
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// The class ID is ignored: this function is registered for CLSID_ShellLink alone.
HRESULT GetShellLinkClassObject(REFCLSID, REFIID riid, void** object) {
  static ShellLinkFactory* factory = new ShellLinkFactory;  // never destroyed: it is the process's
  return factory->QueryInterface(riid, object);
}

// The comma expression runs RegisterPlatformClass during static initialization of this file,
// before any caller can ask for the class.
[[maybe_unused]] const bool registered = (RegisterPlatformClass(CLSID_ShellLink, GetShellLinkClassObject), true);

}  // namespace

}  // namespace emberbox::platform
