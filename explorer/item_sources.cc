/*
 * Builds the item lists that the explorer's windows show: the desktop, My Computer's drives, the
 * entries of a Windows folder and the bin's records. Each list is a vector of ShellItem that
 * carries a kind, a shown name, a Windows path, a host path where one resolves, an icon name and
 * the detail texts. The details of each listing are in the same order as its column list after
 * Name: FolderColumns for a folder, BinColumns for the bin. Errors surface only from ListFolder;
 * the other listings return whatever they could read, possibly nothing.
 */
#include "explorer/item_sources.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/com/task_allocator.h"
#include "platform/files/drives.h"
#include "platform/base/last_error.h"
#include "platform/files/file_attributes.h"
#include "platform/files/file_time.h"
#include "platform/files/find_file.h"
#include "platform/files/host_names.h"
#include "platform/files/paths.h"
#include "platform/shell/shell_desktop.h"
#include "platform/shell/shell_file_info.h"
#include "platform/base/machine.h"
#include "store/class_ids.h"
#include "view/bin_rows.h"
#include "view/item_columns.h"

namespace emberbox::explorer {

namespace {

std::string HostPathOf(const std::string& windows_path) {
  platform::ResolvedPath resolved;
  // Empty when the Windows path does not resolve or resolves to a host file that is missing, so
  // callers treat "" as no host file.
  if (platform::ResolveWindowsPath(windows_path, &resolved) != ERROR_SUCCESS || resolved.missing != ERROR_SUCCESS) {
    return "";
  }
  return resolved.host;
}

std::string Joined(const std::string& folder, const std::string& name) {
  // Avoids a doubled separator at a drive root: "C:\" and "*" give "C:\*", while "C:\Docs" gives
  // "C:\Docs\*".
  return folder.ends_with('\\') ? folder + name : folder + "\\" + name;
}

std::string Kilobytes(std::int64_t bytes) {
  return view::SizeColumnText(bytes);
}

std::string Modified(const FILETIME& time) {
  FILETIME local;
  SYSTEMTIME t;
  // The time is shown in local time; either conversion failing leaves the column empty.
  if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &t)) return "";
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
  return text;
}

std::string DriveLabel(UINT type) {
  switch (type) {
    case DRIVE_REMOVABLE: return "Removable Disk";
    case DRIVE_CDROM: return "CD Drive";
    case DRIVE_REMOTE: return "Network Drive";
    case DRIVE_RAMDISK: return "RAM Disk";
    // Fixed disks and every type not listed above get this label.
    default: return "Local Disk";
  }
}

}  // namespace

bool IsBin(const ShellItem& item) {
  // The bin is the namespace class whose class id matches, compared ignoring case.
  return item.kind == ShellItem::Kind::kNamespaceClass && platform::EqualsIgnoreCase(item.path, kEmberboxFolderClsid);
}

std::vector<ShellItem> ListDesktop() {
  // My Computer leads, as on every desktop; it is no registered namespace class.
  std::vector<ShellItem> items{{ShellItem::Kind::kMyComputer, "My Computer", "computer", platform::kMyComputerClsid, "", {}}};
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return items;
  IEnumIDList* list = nullptr;
  if (SUCCEEDED(desktop->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &list)) && list) {
    LPITEMIDLIST id = nullptr;
    ULONG fetched = 0;
    // Ids are fetched one at a time, and the loop stops on anything but a full fetch.
    while (list->Next(1, &id, &fetched) == S_OK && fetched == 1) {
      const platform::DesktopItem found = platform::ReadDesktopItem(id);
      // Each id is freed once it has been read, before the item is built from the copy.
      CoTaskMemFree(id);
      // An id that ReadDesktopItem could not place (kind 0) is left out.
      if (found.kind == 0) continue;
      ShellItem item;
      item.name = platform::HostNameOf(platform::DesktopItemName(found));
      item.icon = platform::DesktopItemIcon(found);
      // 'N' items are namespace classes whose value is the class id, which becomes the item's
      // path.
      if (found.kind == 'N') {
        item.kind = platform::EqualsIgnoreCase(found.value, platform::kMyComputerClsid) ? ShellItem::Kind::kMyComputer
                                                                                      : ShellItem::Kind::kNamespaceClass;
        item.path = found.value;
      } else {
        // Any other item is a file in the machine's Desktop folder, found by its host name.
        item.host_path = platform::MachinePath("Desktop") + "/" + item.name;
        std::string ignored;
        // An item whose host path has no Windows form is kept, with an empty path.
        if (!platform::HostToWindowsPath(item.host_path, &item.path, &ignored)) item.path.clear();
        std::error_code failed;
        // With an error code, is_directory does not throw; a failure counts as a file.
        const bool folder = std::filesystem::is_directory(item.host_path, failed);
        item.kind = folder ? ShellItem::Kind::kFolder : ShellItem::Kind::kFile;
        item.icon = platform::LookOfName(found.value, folder).icon_name;
      }
      items.push_back(std::move(item));
    }
    list->Release();
  }
  desktop->Release();
  return items;
}

std::vector<ShellItem> ListDrives() {
  std::vector<ShellItem> items;
  auto table = platform::CurrentDriveTable();
  // No drive table gives an empty My Computer.
  if (!table) return items;
  for (const platform::Drive& drive : table->drives) {
    ShellItem item;
    item.kind = ShellItem::Kind::kDrive;
    item.path = std::string(1, drive.letter) + ":\\";
    // For instance "Local Disk (C:)" for a fixed drive C.
    item.name = DriveLabel(drive.type) + " (" + drive.letter + ":)";
    item.icon = drive.type == DRIVE_CDROM ? "media-optical" : drive.type == DRIVE_REMOVABLE ? "media-removable"
                                                                                            : "drive-harddisk";
    item.host_path = drive.folder;
    item.details = {drive.folder, platform::DriveTypeName(drive.type)};
    items.push_back(std::move(item));
  }
  return items;
}

bool ListFolder(const std::string& path, std::vector<ShellItem>* items, std::string* error) {
  // Cleared first, so a failed read leaves the list empty.
  items->clear();
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(Joined(path, "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A folder with no entries to find is read as empty rather than as an error.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES) return true;
    *error = "Cannot read " + platform::HostFormOfPath(path) + " (error " + std::to_string(code) + ").";
    return false;
  }
  do {
    const std::string name = data.cFileName;
    // The folder's own entries "." and ".." are not shown.
    if (name == "." || name == "..") continue;
    const bool folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    ShellItem item;
    item.kind = folder ? ShellItem::Kind::kFolder : ShellItem::Kind::kFile;
    item.name = platform::HostNameOf(name);
    item.path = Joined(path, name);
    item.host_path = HostPathOf(item.path);
    const platform::FileLook look = platform::LookOfName(name, folder);
    item.icon = look.icon_name;
    // The two 32-bit halves make one size: high 1 and low 5 give 4294967301 bytes.
    const std::int64_t size = (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // Folders leave Size blank; the order is Size, Type, Modified, as in FolderColumns.
    item.details = {folder ? "" : Kilobytes(size), look.type_name, Modified(data.ftLastWriteTime)};
    items->push_back(std::move(item));
  } while (FindNextFileA(find, &data));
  FindClose(find);
  // Folders come before files and names compare ignoring case; the sort is stable, so names that
  // compare equal stay in the order the find returned them.
  std::stable_sort(items->begin(), items->end(), [](const ShellItem& a, const ShellItem& b) {
    const bool a_folder = a.kind == ShellItem::Kind::kFolder, b_folder = b.kind == ShellItem::Kind::kFolder;
    if (a_folder != b_folder) return a_folder;
    return platform::CompareIgnoreCase(a.name, b.name) < 0;
  });
  return true;
}

std::vector<ShellItem> ListBin() {
  std::vector<ShellItem> items;
  for (const view::BinRow& row : view::ReadBinRows()) {
    ShellItem item;
    item.kind = ShellItem::Kind::kBinItem;
    item.name = row.name;
    item.path = row.stored_path;
    // Empty when the stored file no longer resolves to a host file.
    item.host_path = HostPathOf(row.stored_path);
    item.icon = platform::SystemIconName(row.icon_index);
    std::string date;
    // A record without a date leaves Date Deleted empty.
    if (row.date) {
      char text[40];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", row.date->year, row.date->month, row.date->day,
                    row.date->hour, row.date->minute);
      date = text;
    }
    // Same order as BinColumns after Name; Size is blank for records that are not files.
    item.details = {view::ShownLocation(row), date, row.type_name, row.is_file ? Kilobytes(row.size) : ""};
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<std::string> FolderColumns() { return {"Name", "Size", "Type", "Modified"}; }
std::vector<std::string> BinColumns() { return {"Name", "Original Location", "Date Deleted", "Type", "Size"}; }

}  // namespace emberbox::explorer
