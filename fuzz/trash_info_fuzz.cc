// Fuzzes the reading of the desktop trash's own files, which other programs write: an item's
// ".trashinfo" and the trash's "directorysizes".
//
// A ".trashinfo" that parses names a path without NUL bytes and without "." or ".." components (it
// cannot climb out of its drive's top folder), and a date that exists. The parse is a function of the
// text: reading it again gives the same. Where its Path leads stays below the folder a relative Path
// is relative to, and a drive's trash never leads off its drive. Removing a folder's line from "directorysizes" keeps every
// other line byte for byte, in order, and removing it again removes nothing.
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "desktop/trash_info.h"

namespace {

namespace desktop = emberbox::desktop;

void CheckInfo(std::string_view text) {
  desktop::TrashInfo info;
  std::string error;
  if (!desktop::ParseTrashInfo(text, &info, &error)) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  FUZZ_CHECK(error.empty());
  FUZZ_CHECK(!info.path.empty());
  FUZZ_CHECK(info.path.find('\0') == std::string::npos);
  const std::string framed = "/" + info.path + "/";
  FUZZ_CHECK(framed.find("/../") == std::string::npos && framed.find("/./") == std::string::npos);
  const auto& d = info.deleted;
  FUZZ_CHECK(d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && d.hour < 24 && d.minute < 60 &&
             d.second < 60);
  desktop::TrashInfo again;
  FUZZ_CHECK(desktop::ParseTrashInfo(text, &again, &error) && again.path == info.path);
  constexpr std::string_view kTop = "/media/top";
  for (const bool drive_trash : {false, true}) {
    std::string original;
    const bool followed = desktop::TrashOriginalPath(info.path, kTop, drive_trash, &original, &error);
    FUZZ_CHECK(followed || !error.empty());
    if (!followed) {
      FUZZ_CHECK(drive_trash && info.path.front() == '/');
      continue;
    }
    const bool below = original == kTop || original.starts_with(std::string(kTop) + "/");
    if (drive_trash || info.path.front() != '/') FUZZ_CHECK(below);
    FUZZ_CHECK(("/" + original + "/").find("/../") == std::string::npos);
  }
}

void CheckSizes(std::string_view text, std::string_view name) {
  bool removed = false;
  const std::string kept = desktop::RemoveDirectorySize(text, name, &removed);
  FUZZ_CHECK(removed == (kept.size() != text.size()));
  // What is kept is the text with some of its lines left out, in order.
  size_t at = 0;
  for (size_t from = 0; from < kept.size();) {
    size_t end = kept.find('\n', from);
    end = end == std::string::npos ? kept.size() : end + 1;
    const std::string_view line = std::string_view(kept).substr(from, end - from);
    const size_t found = text.find(line, at);
    FUZZ_CHECK(found != std::string_view::npos);
    at = found + line.size();
    from = end;
  }
  bool again = true;
  FUZZ_CHECK(desktop::RemoveDirectorySize(kept, name, &again) == kept && !again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckInfo(text);
  // The first line names the folder whose size goes; the rest is the file.
  const size_t cut = text.find('\n');
  if (cut != std::string_view::npos) CheckSizes(text.substr(cut + 1), text.substr(0, cut));
  std::string decoded;
  if (desktop::DecodeTrashPath(text, &decoded)) FUZZ_CHECK(decoded.find('\0') == std::string::npos);
  return 0;
}
