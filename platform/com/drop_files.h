// Dropped-file lists: the DROPFILES block of the CF_HDROP format, read with DragQueryFileA, and the
// blocks and data objects that offer such a list (with a name mapping beside it).
//
// DragQueryFileA reads a block defensively: it never reads past GlobalSize, an offset to the list
// outside the block or into the header gives no files, and a name without its closing NUL is not a
// file. ANSI names are UTF-8; a wide list is UTF-16LE. Thread-safe: a block is read under its lock.
#pragma once

#include <string>
#include <vector>

#include "platform/com/data_object.h"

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

enum class DropForm { kAnsi, kWide };

// The bytes of a DROPFILES block listing `paths` (UTF-8), ANSI or wide.
std::string DropFilesBlock(const std::vector<std::string>& paths, DropForm form);

// The bytes of a name-mapping block ("FileNameMap", or "FileNameMapW" when wide): each name ended by
// a NUL (16-bit when wide), the whole ended by one more NUL.
std::string NameMapBlock(const std::vector<std::string>& names, bool wide);

// A data object of dropped files: CF_HDROP listing `paths`, and when `mapped_names` is given the
// name mapping under the registered format "FileNameMapW" (wide_names) or "FileNameMap".
IDataObject* CreatePathDataObject(const std::vector<std::string>& paths, DropForm form,
                                  const std::vector<std::string>* mapped_names = nullptr,
                                  bool wide_names = false);

}  // namespace emberbox::platform
