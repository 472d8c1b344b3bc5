// Fuzzes the reader of .lnk files. Whatever the input, the reader never reads past it; what it
// accepts has an ID list whose items end exactly at its end, and written out again it reads back the
// same (strings that are not well-formed UTF-8 or UTF-16 aside, which the round trip makes so).
//
// Input: the bytes of a file.
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/shell/shell_item_id.h"
#include "platform/shell/shell_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using emberbox::platform::ParseShellLink;
  using emberbox::platform::SerializeShellLink;
  using emberbox::platform::ShellLinkData;
  ShellLinkData link;
  if (!ParseShellLink(std::string_view(reinterpret_cast<const char*>(data), size), &link)) return 0;
  if (!link.id_list.empty()) {
    FUZZ_CHECK(ILGetSize(reinterpret_cast<LPCITEMIDLIST>(link.id_list.data())) == link.id_list.size());
  }
  ShellLinkData once;
  FUZZ_CHECK(ParseShellLink(SerializeShellLink(link), &once));
  ShellLinkData twice;
  FUZZ_CHECK(ParseShellLink(SerializeShellLink(once), &twice));
  FUZZ_CHECK(once == twice);
  FUZZ_CHECK(once.id_list == link.id_list && once.icon_index == link.icon_index && once.hot_key == link.hot_key);
  return 0;
}
