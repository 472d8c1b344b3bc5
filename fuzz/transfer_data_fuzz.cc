// Fuzzes the reading of dropped data: a data object offering a DROPFILES block and a name-mapping block
// made from the input, read by ReadTransferData and sorted by ClassifyPaths as a drop's send does.
//
// Input: one byte of flags (bits 0-1: the mapping offered as nothing, "FileNameMapW", "FileNameMap" or
// both; bit 2: no name list asked for), the DROPFILES block's length (16 bits) and bytes, then the
// mapping block's bytes.
//
// The paths are the list's names, whole and in order; the names are only read from the wide mapping,
// never more than there are paths, and each is a plain name or empty. Every medium and the data object
// are freed.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "intake/send_to_bin.h"
#include "intake/transfer_data.h"
#include "platform/com/drop_files.h"
#include "platform/com/task_allocator.h"
#include "store/index_file.h"

namespace {

namespace platform = emberbox::platform;

// The names of a DROPFILES block, read straight from it.
std::vector<std::string> ListedNames(std::string_view block) {
  HGLOBAL drop = platform::GlobalFromBytes(block);
  FUZZ_CHECK(drop != nullptr);
  std::vector<std::string> names;
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::string name(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
    name.resize(DragQueryFileA(drop, i, name.data(), static_cast<UINT>(name.size())));
    names.push_back(name);
  }
  GlobalFree(drop);
  return names;
}

bool IsPlainName(const std::string& name) {
  if (name.find_first_of("\\/:") != std::string::npos) return false;
  const std::string trimmed = emberbox::store::TrimPath(name);
  return trimmed != "." && trimmed != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static const bool prepared = [] {
    emberbox::fuzz::Machine();  // ClassifyPaths reads the drive table
    emberbox::intake::RegisterTransferFormats();
    return true;
  }();
  (void)prepared;
  emberbox::fuzz::InputReader input(data, size);
  const std::uint8_t flags = input.Byte();
  const std::string drop(input.Take(input.Word()));
  const std::string map(input.Rest());
  const bool offer_wide = flags & 1, offer_ansi = flags & 2, ask_names = !(flags & 4);

  const SIZE_T blocks_before = platform::GlobalBlockCount();
  const LONG objects_before = platform::OleObjectCount();
  const SIZE_T task_blocks_before = platform::TaskAllocatorBlocks();
  {
    platform::FormatBlocks blocks{{CF_HDROP, drop}};
    if (offer_wide) blocks.emplace_back(emberbox::intake::FileNameMapWFormat(), map);
    if (offer_ansi) blocks.emplace_back(emberbox::intake::FileNameMapFormat(), map);
    IDataObject* object = platform::CreateDataObject(blocks);
    FUZZ_CHECK(object != nullptr);
    std::vector<std::string> paths, names;
    bool mapped = true;
    emberbox::intake::ReadTransferData(object, &paths, ask_names ? &names : nullptr, &mapped);
    FUZZ_CHECK(object->Release() == 0);

    FUZZ_CHECK(paths == ListedNames(drop));
    // This platform reads only the wide mapping.
    FUZZ_CHECK(mapped == (ask_names && offer_wide && !paths.empty()));
    FUZZ_CHECK(names.size() <= paths.size());
    if (!mapped) FUZZ_CHECK(names.empty());
    for (const std::string& name : names) FUZZ_CHECK(name.empty() || IsPlainName(name));

    const auto plan = emberbox::intake::ClassifyPaths(paths, names, mapped);
    FUZZ_CHECK(plan.to_bin_names.size() == (mapped ? plan.to_bin.size() : 0));
  }
  FUZZ_CHECK(platform::GlobalBlockCount() == blocks_before);
  FUZZ_CHECK(platform::OleObjectCount() == objects_before);
  FUZZ_CHECK(platform::TaskAllocatorBlocks() == task_blocks_before);
  return 0;
}
