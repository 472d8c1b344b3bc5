// The shred run: the one procedure that destroys data. It asks once, expands folders into their files,
// overwrites every file the configured number of times, truncates it, re-dates it to 1 January 1990
// 12:12:12, deletes it for good, deletes the folders (the ones found last first), compacts the index
// files and brings the bin icon up to date.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/windef.h"

namespace emberbox::shred {

// What a host may pass to override the settings: 5 bytes, packed, little-endian.
#pragma pack(push, 1)
struct TShredOptions {
  std::uint16_t Passes;  // overwrite passes per file
  std::uint8_t DeleteFiles;  // 0: each file is only overwritten and stays where it is
  std::uint8_t FillByte;     // the byte every pass writes
  std::uint8_t ShowProgress;  // 0: no progress window
};
#pragma pack(pop)
static_assert(sizeof(TShredOptions) == 5);
static_assert(offsetof(TShredOptions, DeleteFiles) == 2 && offsetof(TShredOptions, FillByte) == 3 &&
              offsetof(TShredOptions, ShowProgress) == 4);

// The text of the one question a run asks, for `count` items.
std::string ShredQuestion(size_t count);
inline constexpr char kShredQuestionCaption[] = "Please use caution";

// The date every shredded file carries just before it is deleted, as MS-DOS date and time words.
inline constexpr WORD kShredDosDate = 0x1421;  // 1990-01-01
inline constexpr WORD kShredDosTime = 0x6186;  // 12:12:12

// Shreds `paths` (files and folders, full paths). `from_bin` says they are stored paths inside bin
// folders: the progress window then shows the original paths the index files pair with them.
// `options` (may be null) replaces the settings. Nothing happens for an empty list or unless the
// question is answered Yes; when the settings can be neither read nor stored, a message box says so
// and no file is touched. A link is deleted itself: its target is never opened or truncated.
void ShredItems(std::vector<std::string> paths, bool from_bin, const TShredOptions* options);

}  // namespace emberbox::shred
