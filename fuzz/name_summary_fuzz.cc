// Fuzzes the reading of a bin folder's summary of names ("names.shr"), which anyone who can write the
// bin folder can change.
//
// Text that is read back is a summary the writer could have written: written again, it reads the same;
// its counters go into a chooser and come out the same; and the chooser's first free name is free.
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "intake/stored_names.h"
#include "store/name_summary.h"

namespace {

void Check(std::string_view text);

// The input as it stands, and sealed with the check sum a writer puts after it (FNV-1a, 64 bits), so
// that the records themselves are reached and not only the sum's refusal.
void Sealed(std::string_view body) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : body) hash = (hash ^ c) * 1099511628211ull;
  char check[32];
  std::snprintf(check, sizeof check, "check %016llx\n", static_cast<unsigned long long>(hash));
  Check(std::string(body) + check);
}

void Check(std::string_view text) {
  using namespace emberbox;
  store::NameSummary summary;
  platform::ChangeStamps folder;
  std::int64_t begun = 0;
  if (!store::ParseNameSummary(text, &summary, &folder, &begun)) return;

  store::NameSummary again;
  platform::ChangeStamps folder_again;
  std::int64_t begun_again = 0;
  FUZZ_CHECK(store::ParseNameSummary(store::FormatNameSummary(summary, folder, begun), &again, &folder_again,
                                     &begun_again));
  FUZZ_CHECK(again == summary && folder_again == folder && begun_again == begun);

  intake::StoredNames names;
  names.Import(summary.used);
  FUZZ_CHECK(names.Export() == summary.used);
  for (const auto& [key, ranges] : summary.used) {
    // The first free counter of the key lies just after its first range when that starts at 1.
    const std::string path = std::string(1, key[0]) + ":\\x" + key.substr(1);
    const std::string chosen = names.Choose(path);
    const std::uint64_t expected = ranges.front().first == 1 ? ranges.front().last + 1 : 1;
    FUZZ_CHECK(chosen == std::string(1, key[0]) + std::to_string(expected) + key.substr(1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(text);
  Sealed(text);
  return 0;
}
