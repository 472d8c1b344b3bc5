#include "platform/com/drop_files.h"

#include <bit>
#include <cstring>
#include <new>

#include "platform/base/last_error.h"
#include "platform/com/utf_conversion.h"

static_assert(sizeof(DROPFILES) == 20, "DROPFILES has the Win32 layout");
static_assert(std::endian::native == std::endian::little, "wide text is written in the machine's byte order");

namespace {

// Text units of a list in a block, read within the block only.
class UnitReader {
 public:
  UnitReader(const unsigned char* bytes, SIZE_T size, bool wide) : bytes_(bytes), wide_(wide) {
    units_ = wide ? size / 2 : size;
  }
  size_t units() const { return units_; }
  char16_t at(size_t i) const {
    if (!wide_) return static_cast<unsigned char>(bytes_[i]);
    char16_t unit;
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
      for (char16_t unit : emberbox::platform::Utf8ToWide(text)) AppendUnit(out, unit, true);
    } else {
      out->append(text);
    }
    AppendUnit(out, 0, wide);
  }
  AppendUnit(out, 0, wide);
}

// Walks the names of the file list in `drop` in order, calling `name(list, begin, end, index)` with
// the units of each until it returns false; returns the number of names walked past. A name without its
// NUL before the block's end is not a name; a block that is not a file list has none.
template <typename Name>
UINT WalkDropList(HDROP drop, Name name) {
  const SIZE_T block_size = GlobalSize(drop);
  if (block_size < sizeof(DROPFILES)) return 0;
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(drop));
  if (!bytes) return 0;
  struct Unlock {
    HGLOBAL h;
    ~Unlock() { GlobalUnlock(h); }
  } unlock{drop};

  DROPFILES header;
  std::memcpy(&header, bytes, sizeof header);
  if (header.pFiles < sizeof(DROPFILES) || header.pFiles > block_size) return 0;
  const UnitReader list(bytes + header.pFiles, block_size - header.pFiles, header.fWide != 0);

  UINT index = 0;
  size_t start = 0;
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
  if (file != 0xFFFFFFFF && buffer && size > 0) buffer[0] = '\0';
  UINT result = 0;
  const UINT count = WalkDropList(drop, [&](const UnitReader& list, size_t begin, size_t end, UINT index) {
    if (index != file) return true;
    try {
      std::string name = list.Text(begin, end);
      if (!buffer) {
        result = static_cast<UINT>(name.size());
      } else if (size > 0) {
        size_t copied = name.size() < size - 1 ? name.size() : size - 1;
        std::memcpy(buffer, name.data(), copied);
        buffer[copied] = '\0';
        result = static_cast<UINT>(copied);
      }
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return false;
  });
  return file == 0xFFFFFFFF ? count : result;
}

namespace emberbox::platform {

std::vector<std::string> DropFileNames(HDROP drop) {
  std::vector<std::string> names;
  try {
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

std::string DropFilesBlock(const std::vector<std::string>& paths, DropForm form) {
  const bool wide = form == DropForm::kWide;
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

IDataObject* CreatePathDataObject(const std::vector<std::string>& paths, DropForm form,
                                  const std::vector<std::string>* mapped_names, bool wide_names) {
  try {
    FormatBlocks blocks;
    blocks.emplace_back(CF_HDROP, DropFilesBlock(paths, form));
    if (mapped_names) {
      UINT format = RegisterClipboardFormatA(wide_names ? "FileNameMapW" : "FileNameMap");
      if (!format) return nullptr;
      blocks.emplace_back(static_cast<CLIPFORMAT>(format), NameMapBlock(*mapped_names, wide_names));
    }
    return CreateDataObject(std::move(blocks));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace emberbox::platform
