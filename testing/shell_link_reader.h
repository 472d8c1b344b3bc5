// Test support: a reader of .lnk files written from the published Shell Link binary format
// ([MS-SHLLINK]), on its own, so that tests check the platform's shell links against the format and
// not against the platform's own reading of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emberbox::testing {

struct ShellLinkFile {
  std::string error;  // empty when the bytes are a whole link; else what is wrong, and the rest is partial

  // ShellLinkHeader
  std::uint32_t header_size = 0;
  std::string link_clsid;  // in registry form
  std::uint32_t link_flags = 0;
  std::uint32_t file_attributes = 0;
  std::uint64_t creation_time = 0, access_time = 0, write_time = 0;
  std::uint32_t file_size = 0;
  std::int32_t icon_index = 0;
  std::uint32_t show_command = 0;
  std::uint16_t hot_key = 0;
  bool reserved_zero = false;  // Reserved1, Reserved2 and Reserved3 are all zero

  // LinkTargetIDList: each item's bytes without its size field.
  bool has_id_list = false;
  std::vector<std::string> items;
  bool has_link_info = false;

  // StringData, in UTF-8: NAME_STRING, RELATIVE_PATH, WORKING_DIR, COMMAND_LINE_ARGUMENTS, ICON_LOCATION;
  // present[i] tells whether the flag for string i was set.
  std::string strings[5];
  bool present[5] = {};

  std::vector<std::uint32_t> extra_block_signatures;
  bool terminal_block = false;
  std::size_t trailing_bytes = 0;  // after the terminal block
};

// The flag bits of LinkFlags.
enum : std::uint32_t {
  kHasLinkTargetIDList = 1u << 0,
  kHasLinkInfo = 1u << 1,
  kHasName = 1u << 2,
  kHasRelativePath = 1u << 3,
  kHasWorkingDir = 1u << 4,
  kHasArguments = 1u << 5,
  kHasIconLocation = 1u << 6,
  kIsUnicode = 1u << 7,
};

ShellLinkFile ReadShellLinkFile(const std::string& bytes);

}  // namespace emberbox::testing
