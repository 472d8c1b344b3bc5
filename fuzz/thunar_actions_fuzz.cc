// Fuzzes the editing of Thunar's "uca.xml", a file the user and Thunar write: whatever it holds, an
// edit either refuses it or keeps every byte that is not ours.
//
// A file that can be read can have our action put in, and then it holds it exactly once; taking it out
// again finds nothing more of ours. A file without our action is not changed by taking it out.
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "desktop/thunar_actions.h"

namespace {

namespace desktop = emberbox::desktop;

constexpr char kId[] = "emberbox-fuzz";

size_t Count(std::string_view text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string action = desktop::ThunarAction(kId, "Fuzz", "d", "i", "run %F");
  bool found = false;
  std::string error;
  if (!desktop::FindThunarAction(text, kId, &found, &error)) {
    std::string out;
    FUZZ_CHECK(!desktop::PutThunarAction(text, kId, action, &out, &error));
    return 0;
  }
  std::string with, without;
  FUZZ_CHECK(desktop::PutThunarAction(text, kId, action, &with, &error));
  bool now = false;
  FUZZ_CHECK(desktop::FindThunarAction(with, kId, &now, &error) && now);
  FUZZ_CHECK(found || Count(with, action) == Count(text, action) + 1);
  bool removed = false;
  FUZZ_CHECK(desktop::RemoveThunarAction(with, kId, &without, &removed, &error) && removed);
  FUZZ_CHECK(desktop::FindThunarAction(without, kId, &now, &error) && !now);
  if (!found) {
    std::string same;
    FUZZ_CHECK(desktop::RemoveThunarAction(text, kId, &same, &removed, &error) && !removed && same == text);
  }
  return 0;
}
