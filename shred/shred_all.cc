#include "shred/shred_all.h"

#include <cstring>

#include "platform/find_file.h"
#include "store/bin_folders.h"

namespace emberbox::shred {

std::vector<std::string> BinEntries() {
  std::vector<std::string> entries;
  for (char drive : store::GetFixedDrives()) {
    const std::string folder = store::BinFolderPath(drive);
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "\\*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      const char* name = entry.cFileName;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || store::IsBinFolderFile(name)) continue;
      entries.push_back(folder + "\\" + name);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
  }
  return entries;
}

bool ShredAllItems(const TShredOptions* options) {
  std::vector<std::string> entries = BinEntries();
  if (!entries.empty()) ShredItems(std::move(entries), true, options);
  return true;
}

}  // namespace emberbox::shred
