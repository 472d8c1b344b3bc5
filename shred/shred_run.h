// The shred run: the one procedure that destroys data. It asks once, expands folders into their files,
// overwrites every file the configured number of times, truncates it, re-dates it to 1 January 1990
// 12:12:12, deletes it for good, deletes the folders (the ones found last first), compacts the index
// files and brings the bin icon up to date.
//
// It never deletes a byte it has not overwritten: nothing of an item is deleted before every file in
// it, at any depth, has been overwritten and flushed, and a folder goes only when the run saw all that
// lies in it. An item that cannot be shredded whole stays where it is, and the run says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/windef.h"
#include "shred/shred_report.h"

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

// What a host may ask of a run beyond its options.
enum class VerifyPasses {
  kNo,
  kLastPass,  // read every file's last pass back from the device and compare it before truncating
};
struct ShredRunExtras {
  VerifyPasses verify = VerifyPasses::kNo;
};

// Shreds `paths` (files and folders, full paths). `from_bin` says they are stored paths inside bin
// folders: the progress window then shows the original paths the index files pair with them.
// `options` (may be null) replaces the settings. Nothing happens for an empty list or unless the
// question is answered Yes; when the settings can be neither read nor stored, a message box says so
// and no file is touched. Only regular files are opened: a link, fifo, socket or device is deleted
// itself, and a link's target is never opened or truncated.
//
// The file entries are shredded first, in their order, then the folders, each one whole: all its files
// are overwritten first (a pass count of 0 or less writes nothing, by choice), then, when every one of
// them was and the folder holds no entry beyond those the run found in it, they are truncated,
// re-dated and deleted (unless the options keep files; the folder goes all the same, its files being
// overwritten) and its folders deleted, the ones found last first. An item stays where it is when
// - a file of it cannot be overwritten (the error of the failure; a path the platform cannot reach
//   among them): the other files of a folder are still overwritten;
// - a folder of it cannot be read (that folder, the error of the read);
// - it holds entries the run did not see, or it cannot be counted (the folder,
//   ERROR_CANT_ACCESS_FILE or the error of the count);
// - a delete fails (what was not deleted, the shell's error, which the shell shows too): the run then
//   stops, and every item after it stays as it is (the item, ERROR_REQUEST_ABORTED).
// - its last pass, read back from the device (`extras` asking for it), differs from what was written
//   (the file, ERROR_CRC; the error of the read when it could not be read back);
// An entry that names nothing is passed over. When anything was left, one notice (kShredReportCaption,
// a warning) names the files and why, at the end of the run; `report` (optional) receives the same.
//
// Before the question the items are judged (assurance_summary.h): when overwriting is not guaranteed
// to destroy any of them, the question carries the summary as its detail (MessageBoxWithDetail), one
// line per reason; the question's own text is always the same. A file on a device that takes discards
// hands its overwritten blocks back to it by its truncation after the last pass.
// `report` receives the summary, the read-backs and the discards too.
void ShredItems(std::vector<std::string> paths, bool from_bin, const TShredOptions* options,
                ShredReport* report = nullptr, const ShredRunExtras* extras = nullptr);

}  // namespace emberbox::shred
