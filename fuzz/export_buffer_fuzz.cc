// Fuzzes the host's export buffer: its split into paths, and their sorting into what goes to the bin,
// what is shredded and what is left alone.
//
// Input: the path count (16 bits, signed), then the buffer's bytes. The buffer handed over is a copy of
// them ended by a NUL, in a block of exactly that size, so that a read past it is caught; when the
// count's bound reaches beyond the block the copy ends with the list's second NUL, as the export's
// callers must give it.
//
// The paths are the NUL-ended pieces from the buffer's start, within the bound; the walk stops at an
// empty piece after the first or where no NUL is left within the bound. Only paths on fixed drives
// outside the bins go to the bin, only paths on other lettered drives to the shred run.
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "intake/send_to_bin.h"
#include "platform/files/paths.h"
#include "store/bin_folders.h"
#include "store/index_file.h"

namespace {

using emberbox::fuzz::Machine;

constexpr size_t kPathField = 260;

std::string Upper(std::string_view text) { return emberbox::platform::UpperCase(text); }

void CheckPlan(const std::vector<std::string>& paths) {
  static const bool prepared = [] {
    Machine().AddDrive('A', "removable");
    return true;
  }();
  (void)prepared;
  const std::string fixed = Upper(emberbox::store::GetFixedDrives());
  const auto plan = emberbox::intake::ClassifyPaths(paths, {}, false);
  FUZZ_CHECK(plan.to_bin.size() + plan.to_shred.size() <= paths.size());
  FUZZ_CHECK(plan.to_bin_names.empty());
  for (const std::string& path : plan.to_bin) {
    FUZZ_CHECK(path == emberbox::store::TrimPath(path));
    FUZZ_CHECK(path.size() >= 2 && path[1] == ':' && fixed.find(Upper(path.substr(0, 1))) != std::string::npos);
    FUZZ_CHECK(Upper(path).compare(1, 11, ":\\EMBERIZE\\") != 0);
  }
  for (const std::string& path : plan.to_shred) {
    FUZZ_CHECK(path == emberbox::store::TrimPath(path));
    FUZZ_CHECK(path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])));
    FUZZ_CHECK(fixed.find(Upper(path.substr(0, 1))) == std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  emberbox::fuzz::InputReader input(data, size);
  const int count = static_cast<std::int16_t>(input.Word());
  std::string bytes(input.Rest());
  bytes += '\0';
  const size_t bound = count > 0 ? static_cast<size_t>(count) * kPathField : 0;
  if (bound > bytes.size() && bytes.find(std::string_view("\0\0", 2)) == std::string::npos) bytes += '\0';
  const auto buffer = std::make_unique<char[]>(bytes.size());
  std::memcpy(buffer.get(), bytes.data(), bytes.size());

  const std::vector<std::string> paths = emberbox::intake::SplitExportBuffer(buffer.get(), count);
  if (count <= 0) FUZZ_CHECK(paths.empty());
  // The paths, each with its NUL, are where the walk went: the buffer's start, within the bound.
  std::string walked;
  for (const std::string& path : paths) {
    FUZZ_CHECK(path.find('\0') == std::string::npos);
    FUZZ_CHECK(walked.empty() || !path.empty());  // an empty piece after the first ends the list
    walked += path;
    walked += '\0';
  }
  FUZZ_CHECK(walked.size() <= bound);
  FUZZ_CHECK(std::string_view(bytes).substr(0, walked.size()) == walked);
  // Where the walk stopped: the list's second NUL, the bound, or no NUL left within the bound.
  if (!paths.empty() && walked.size() < bound && walked.size() < bytes.size() && bytes[walked.size()] != '\0') {
    const std::string_view after = std::string_view(bytes).substr(walked.size(), bound - walked.size());
    FUZZ_CHECK(after.find('\0') == std::string_view::npos);
  }
  if (paths.empty() && count > 0) FUZZ_CHECK(std::string_view(bytes).substr(0, bound).find('\0') == std::string_view::npos);

  CheckPlan(paths);
  return 0;
}
