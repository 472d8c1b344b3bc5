#include "store/bin_folders.h"

#include <vector>

#include "module/class_ids.h"
#include "platform/drives.h"
#include "platform/file_attributes.h"
#include "platform/file_handle.h"
#include "platform/find_file.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace emberbox::store {

std::string GetFixedDrives() {
  std::string drives;
  DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (DWORD{1} << i))) continue;
    char letter = static_cast<char>('a' + i);
    std::string root{letter, ':', '\\'};
    if (GetDriveTypeA(root.c_str()) == DRIVE_FIXED) drives += letter;
  }
  return drives;
}

bool FolderExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ItemExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

StoredItemTest::StoredItemTest(const std::string& bin_folder) : folder_(bin_folder + "\\") {
  std::vector<std::string> names;
  read_ = platform::ReadFolderNames(bin_folder, &names);
  names_.reserve(names.size());
  for (std::string& name : names) names_.insert(std::move(name));
}

bool StoredItemTest::Exists(const std::string& stored_path) const {
  std::string_view name(stored_path);
  // Only a plain name right inside the folder is looked up; Windows would drop a trailing dot or blank.
  if (read_ && name.size() > folder_.size() && platform::EqualsIgnoreCase(name.substr(0, folder_.size()), folder_)) {
    name.remove_prefix(folder_.size());
    if (name.find_first_of("\\/") == std::string_view::npos && name.back() != '.' && name.back() != ' ') {
      return names_.find(name) != names_.end();
    }
  }
  return ItemExists(stored_path);
}

std::string BinFolderPath(char drive) { return std::string{drive, ':', '\\'} + kBinFolderName; }

std::string IndexFilePath(char drive) { return BinFolderPath(drive) + "\\" + kIndexFileName; }

void PrepareBinFolders() {
  for (char drive : GetFixedDrives()) {
    const std::string folder = BinFolderPath(drive);
    if (!FolderExists(folder)) CreateDirectoryA(folder.c_str(), nullptr);
    if (!FolderExists(folder)) continue;
    SetFileAttributesA(folder.c_str(),
                       GetFileAttributesA(folder.c_str()) | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

    // An index file that exists in any form (even dated before 1980) is never replaced.
    const std::string index = IndexFilePath(drive);
    if (!ItemExists(index)) {
      HANDLE file = CreateFileA(index.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
      } else if (!ItemExists(index)) {
        continue;  // no index file, no bin on this drive
      }
    }

    // A desktop.ini made read-only by hand would refuse the key: its attributes are reset first.
    const std::string ini = folder + "\\" + kDesktopIniName;
    constexpr DWORD kIniAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (ItemExists(ini)) SetFileAttributesA(ini.c_str(), kIniAttributes);
    WritePrivateProfileStringA(".ShellClassInfo", "CLSID", kEmberboxFolderClsid, ini.c_str());
    if (ItemExists(ini)) SetFileAttributesA(ini.c_str(), kIniAttributes);
  }
}

}  // namespace emberbox::store
