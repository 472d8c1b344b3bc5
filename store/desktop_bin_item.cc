/*
 * Walks the desktop's items in enumeration order and turns each normal display name into a narrow
 * string. Each name is upper-cased and compared with the bin's name. The first match is returned.
 * Every other ID, the enumerator and the desktop are released.
 */
#include "store/desktop_bin_item.h"

#include <cstring>
#include <string>

#include "platform/files/paths.h"
#include "platform/shell/shell_desktop.h"
#include "platform/com/task_allocator.h"

namespace emberbox::store {

namespace {

constexpr char kBinName[] = "EMBERBOX";

}  // namespace

LPITEMIDLIST FindBinItemID() {
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return nullptr;
  IEnumIDList* items = nullptr;
  LPITEMIDLIST found = nullptr;
  if (SUCCEEDED(desktop->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items)) && items) {
    LPITEMIDLIST item = nullptr;
    // The loop stops at the first match, so later items with the same name are never read. The
    // matching ID passes to the caller unfreed.
    while (!found && items->Next(1, &item, nullptr) == S_OK) {
      STRRET name{};
      std::string text;
      if (SUCCEEDED(desktop->GetDisplayNameOf(item, SHGDN_NORMAL, &name))) {
        // A name returned as STRRET_OFFSET leaves `text` empty, so that item never matches.
        if (name.uType == STRRET_CSTR) text.assign(name.cStr, strnlen(name.cStr, MAX_PATH));
        if (name.uType == STRRET_WSTR && name.pOleStr) {
          // Wide names are narrowed one unit at a time, and anything outside ASCII becomes '?'. A
          // display name with non-ASCII letters therefore never matches.
          for (const char16_t* p = name.pOleStr; *p; ++p) text += static_cast<char>(*p < 0x80 ? *p : '?');
          CoTaskMemFree(name.pOleStr);
        }
      }
      text = platform::UpperCase(text);
      if (text == kBinName) {
        found = item;
      } else {
        CoTaskMemFree(item);
      }
    }
    items->Release();
  }
  desktop->Release();
  return found;
}

}  // namespace emberbox::store
