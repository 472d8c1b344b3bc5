#include "store/bin_folders.h"

#include <algorithm>
#include <vector>

#include "store/class_ids.h"
#include "platform/files/drives.h"
#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "platform/files/find_file.h"
#include "platform/files/folder_index.h"
#include "platform/files/host_names.h"
#include "platform/files/paths.h"
#include "platform/files/profile.h"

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

std::vector<bool> StoredItemsExist(const std::string& bin_folder, const std::vector<std::string_view>& stored_paths,
                                   const FolderNameLookup& lookup) {
  const std::string folder = bin_folder + "\\";
  // The plain names inside the folder, and which stored path each stands for; Windows would drop a
  // trailing dot or blank, so such a name is not plain.
  std::vector<std::string_view> names;
  std::vector<size_t> named;
  std::vector<bool> exists(stored_paths.size(), false);
  for (size_t i = 0; i < stored_paths.size(); ++i) {
    std::string_view name = stored_paths[i];
    if (name.size() <= folder.size() || !platform::EqualsIgnoreCase(name.substr(0, folder.size()), folder)) continue;
    name.remove_prefix(folder.size());
    if (name.find_first_of("\\/") != std::string_view::npos || name.back() == '.' || name.back() == ' ' ||
        IsBinFolderFile(name)) {
      continue;
    }
    names.push_back(name);
    named.push_back(i);
  }
  if (names.empty()) return exists;
  std::vector<bool> found;
  if (lookup ? lookup(names, &found) : platform::FindFolderNames(bin_folder, names, &found)) {
    for (size_t k = 0; k < named.size(); ++k) exists[named[k]] = found[k];
  } else {
    for (size_t i : named) exists[i] = ItemExists(std::string(stored_paths[i]));
  }
  return exists;
}

bool IsInBinFolder(const std::string& path) {
  char letter = 0;
  std::vector<std::string> components;
  if (platform::SplitWindowsPath(path, platform::Wildcards::kRefused, &letter, &components) != ERROR_SUCCESS) {
    return false;
  }
  if (!components.empty() && platform::EqualsIgnoreCase(components[0], kBinFolderName)) return true;
  // A link on the way may lead into a bin folder: the folder that holds the last name tells.
  if (components.size() < 2) return false;
  std::string folder{letter, ':'};
  for (size_t i = 0; i + 1 < components.size(); ++i) folder += "\\" + components[i];
  return platform::LeadsIntoBinFolder(folder);
}

bool IsBinFolderFile(std::string_view name) {
  auto starts = [name](std::string_view prefix) {
    return name.size() >= prefix.size() && platform::EqualsIgnoreCase(name.substr(0, prefix.size()), prefix);
  };
  const std::string index = kIndexFileName, ini = kDesktopIniName;
  return platform::EqualsIgnoreCase(name, index) || platform::EqualsIgnoreCase(name, ini) ||
         platform::EqualsIgnoreCase(name, kNameSummaryFileName) ||
         platform::EqualsIgnoreCase(name, index + kNewIndexSuffix) || starts(ini + platform::kProfileTempSuffix) ||
         platform::EqualsIgnoreCase(name, kStagingFolderName);
}

std::string BinFolderPath(char drive) { return std::string{drive, ':', '\\'} + kBinFolderName; }

std::string IndexFilePath(char drive) { return BinFolderPath(drive) + "\\" + kIndexFileName; }

std::vector<std::string> BinEntries() {
  std::vector<std::string> entries;
  for (char drive : GetFixedDrives()) {
    const std::string folder = BinFolderPath(drive);
    // The names alone, from one read of the folder (no entry's status is asked for), in the order a
    // search of the folder gives them: ignoring case, then byte by byte.
    std::string host;
    std::vector<std::string> names;
    if (!platform::ResolveExistingPath(folder, &host) || !platform::ListFolderNames(host, &names)) continue;
    std::vector<std::string> windows;
    windows.reserve(names.size());
    for (const std::string& name : names) {
      std::string shown = platform::WindowsNameOf(name);
      // A name too long for a search's record is not one a search shows either.
      if (shown.size() < MAX_PATH && !IsBinFolderFile(shown)) windows.push_back(std::move(shown));
    }
    std::sort(windows.begin(), windows.end(), [](const std::string& a, const std::string& b) {
      const int order = platform::CompareIgnoreCase(a, b);
      return order != 0 ? order < 0 : a < b;
    });
    for (const std::string& name : windows) entries.push_back(folder + "\\" + name);
  }
  return entries;
}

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
