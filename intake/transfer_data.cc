#include "intake/transfer_data.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

#include "platform/base/version.h"
#include "platform/com/drop_files.h"
#include "platform/com/utf_conversion.h"
#include "store/index_file.h"

namespace emberbox::intake {

namespace {

// The characters of one name, as the mapping's bound counts them.
constexpr size_t kNameField = 260;

std::atomic<CLIPFORMAT> file_name_format{0};
std::atomic<CLIPFORMAT> file_name_map_w_format{0};
std::atomic<CLIPFORMAT> file_name_map_format{0};

FORMATETC HGlobalFormat(CLIPFORMAT format) { return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// A medium from the data object, released when it goes out of scope.
class Medium {
 public:
  Medium() = default;
  Medium(const Medium&) = delete;
  Medium& operator=(const Medium&) = delete;
  ~Medium() { ReleaseStgMedium(&medium_); }

  STGMEDIUM* get() { return &medium_; }
  // The medium's global block; null when it is anything else.
  HGLOBAL block() const { return medium_.tymed == TYMED_HGLOBAL ? medium_.hGlobal : nullptr; }

 private:
  STGMEDIUM medium_{TYMED_NULL, nullptr, nullptr};
};

// Fetches `format` from the data object; false when it is not to be had as a global block.
bool Fetch(IDataObject* data_object, CLIPFORMAT format, Medium* medium) {
  FORMATETC wanted = HGlobalFormat(format);
  if (FAILED(data_object->GetData(&wanted, medium->get()))) return false;
  return medium->block() != nullptr;
}

// A name that can stand in for the last component of a path: one component, not a way up or across.
bool IsPlainName(const std::string& name) {
  if (name.find_first_of("\\/:") != std::string::npos) return false;
  const std::string trimmed = store::TrimPath(name);
  return trimmed != "." && trimmed != "..";
}

// Reads at most `count` names of a mapping block, walking no further than count x 260 characters and
// never past the block.
void ReadNameMap(HGLOBAL block, bool wide, size_t count, std::vector<std::string>* names) {
  const SIZE_T size = GlobalSize(block);
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
  if (!bytes) return;
  struct Unlock {
    HGLOBAL block;
    ~Unlock() { GlobalUnlock(block); }
  } unlock{block};

  const size_t unit = wide ? 2 : 1;
  const size_t bound = std::min(count * kNameField, size / unit);
  auto at = [&](size_t i) -> char16_t {
    if (!wide) return bytes[i];
    char16_t c;
    std::memcpy(&c, bytes + 2 * i, 2);
    return c;
  };
  auto text = [&](size_t begin, size_t end) -> std::string {
    if (!wide) return std::string(reinterpret_cast<const char*>(bytes) + begin, end - begin);
    std::u16string units(end - begin, u'\0');
    std::memcpy(units.data(), bytes + 2 * begin, 2 * (end - begin));
    return platform::WideToUtf8(units);
  };

  size_t start = 0;
  size_t taken = 0;
  for (size_t i = 0; i < bound && taken < count; ++i) {
    if (at(i) != 0) continue;
    std::string name = text(start, i);
    if (!name.empty() && name.back() == '"') name.pop_back();
    names->push_back(IsPlainName(name) ? std::move(name) : std::string());
    ++taken;
    if (i + 1 < bound && at(i + 1) == 0) break;
    start = i + 1;
  }
}

}  // namespace

void RegisterTransferFormats() {
  file_name_format = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileName"));
  file_name_map_w_format = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileNameMapW"));
  file_name_map_format = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileNameMap"));
}

CLIPFORMAT FileNameFormat() { return file_name_format; }
CLIPFORMAT FileNameMapWFormat() { return file_name_map_w_format; }
CLIPFORMAT FileNameMapFormat() { return file_name_map_format; }

void ReadTransferData(IDataObject* data_object, std::vector<std::string>* paths, std::vector<std::string>* names,
                      bool* mapped) {
  if (mapped) *mapped = false;
  if (!data_object || !paths) return;

  Medium drop;
  if (!Fetch(data_object, CF_HDROP, &drop)) return;
  // The list is read in one walk, each path whole: name by name it would be walked once per path, and
  // a path cut to a fixed buffer could name another file, which the send would then take instead.
  std::vector<std::string> dropped = platform::DropFileNames(drop.block());
  const size_t count = dropped.size();
  if (count == 0) return;

  Medium mapping;
  const bool wide = platform::PlatformKind() == 3;
  if (names && mapped) {
    if (!FileNameMapWFormat()) RegisterTransferFormats();
    FORMATETC wanted = HGlobalFormat(wide ? FileNameMapWFormat() : FileNameMapFormat());
    *mapped = wanted.cfFormat != 0 && data_object->QueryGetData(&wanted) == S_OK &&
              Fetch(data_object, wanted.cfFormat, &mapping);
  }

  paths->insert(paths->end(), std::make_move_iterator(dropped.begin()), std::make_move_iterator(dropped.end()));
  if (mapped && *mapped) ReadNameMap(mapping.block(), wide, count, names);
}

}  // namespace emberbox::intake
