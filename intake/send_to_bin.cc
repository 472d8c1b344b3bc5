#include "intake/send_to_bin.h"

#include <cctype>
#include <map>
#include <memory>

#include "intake/confirm_send.h"
#include "intake/stored_names.h"
#include "intake/transfer_data.h"
#include "platform/base/error_report.h"
#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "platform/files/file_time.h"
#include "platform/files/paths.h"
#include "platform/shell/shell_file_operation.h"
#include "restore/bin_icon.h"
#include "shred/shred_run.h"
#include "store/bin_folders.h"
#include "store/file_services.h"
#include "store/index_file.h"
#include "store/pair_writer.h"
#include "store/shred_item.h"

namespace emberbox::intake {

namespace {

constexpr size_t kPathField = 260;
// A path and the two NULs of a one-path list must fit the move's 260-byte buffers.
constexpr size_t kLongestMovedPath = kPathField - 2;

std::string Upper(std::string_view text) { return platform::UpperCase(text); }

// The drive part of a path: "C:", "\\server\share", or "".
std::string DrivePart(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  if (path.rfind("\\\\", 0) == 0) {
    size_t server_end = path.find('\\', 2);
    if (server_end == std::string::npos) return path;
    size_t share_end = path.find('\\', server_end + 1);
    return path.substr(0, share_end);
  }
  return "";
}

// The local date and time now, to the two seconds of an MS-DOS time, as a file time read without
// time-zone conversion (the bin's view shows it back the same way).
bool DeletionTime(FILETIME* time) {
  FILETIME now, local;
  GetSystemTimeAsFileTime(&now);
  WORD dos_date, dos_time;
  return FileTimeToLocalFileTime(&now, &local) && FileTimeToDosDateTime(&local, &dos_date, &dos_time) &&
         DosDateTimeToFileTime(dos_date, dos_time, time);
}

// Stamps `path` with the date of deletion; returns its former last-write time in `before`. False when
// the item could not be opened for it (a folder, a read-only or locked file, a link: the link is sent,
// and its target is no part of the send), which keeps its time.
bool StampDeletionTime(const std::string& path, FILETIME* before) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME stamp;
  bool stamped = GetFileTime(file, nullptr, nullptr, before) && DeletionTime(&stamp) &&
                 SetFileTime(file, nullptr, nullptr, &stamp);
  CloseHandle(file);
  return stamped;
}

void RestoreTime(const std::string& path, const FILETIME& time) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
}

// One bin folder as one send sees it: the names it holds or its index names, and its index's writer.
struct BinFolder {
  explicit BinFolder(const std::string& folder)
      : names(folder), pairs(folder + "\\" + store::kIndexFileName) {}
  StoredNames names;
  store::PairWriter pairs;
};

// Moves one item into its drive's bin folder with its pair, under the index's lock. Nothing is left
// half-done, whatever moment the process dies at: the pair is written first and the item moved after
// it; a failed move takes the pair back and gives the item its old last-write time again.
void MoveIn(const std::string& path, const std::string& original, const std::string& folder, BinFolder& bin) {
  if (path.size() > kLongestMovedPath) return;
  // The folder's names were read at the start of the send; another sender may have taken one since.
  // Under the index's lock nobody else can, so the name is checked once more here.
  std::string target;
  for (;;) {
    target = folder + "\\" + bin.names.Choose(path);
    if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES) break;
    bin.names.Taken(target.substr(folder.size() + 1));
  }
  if (target.size() > kLongestMovedPath) return;
  FILETIME before{};
  const bool stamped = StampDeletionTime(path, &before);
  if (!bin.pairs.Append(original, target)) {
    if (stamped) RestoreTime(path, before);
    return;
  }
  if (!store::ShellMove(path, target)) {
    bin.pairs.Retract();
    if (stamped) RestoreTime(path, before);
    return;
  }
  bin.names.Taken(target.substr(folder.size() + 1));
}

void SendOne(const std::string& path, const std::string& original, const std::string& folder, BinFolder& bin) {
  // The shell's message for a failed move is shown once the index's lock is released: every other
  // writer of the index would otherwise wait for the person to close it.
  platform::HeldErrorReports held;
  if (bin.pairs.Begin([&bin](std::string_view name) { bin.names.Taken(name); })) MoveIn(path, original, folder, bin);
  bin.pairs.End();
}

}  // namespace

std::vector<std::string> SplitExportBuffer(const char* buffer, int count) {
  std::vector<std::string> paths;
  if (!buffer || count <= 0) return paths;
  const size_t bound = static_cast<size_t>(count) * kPathField;
  size_t start = 0;
  for (size_t i = 0; i < bound; ++i) {
    if (buffer[i] != '\0') continue;
    paths.emplace_back(buffer + start, i - start);
    if (i + 1 >= bound || buffer[i + 1] == '\0') break;
    start = i + 1;
  }
  return paths;
}

namespace {

// True when `path` names a whole drive ("A:\", "A:", "A:\Docs\.."): never an item to send or shred.
bool IsDriveRoot(const std::string& path) {
  const std::string trimmed = store::TrimPath(path);
  if (trimmed.size() <= 3) return true;
  platform::ResolvedPath resolved;
  return platform::ResolveWindowsPath(trimmed, &resolved) == ERROR_SUCCESS && resolved.is_root;
}

}  // namespace

SendPlan ClassifyPaths(const std::vector<std::string>& paths, const std::vector<std::string>& names, bool mapped) {
  SendPlan plan;
  const std::string fixed = Upper(store::GetFixedDrives());
  const std::string in_bin = std::string(":\\") + store::kBinFolderName + "\\";
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    const std::string drive = DrivePart(path);
    const char letter = drive.empty() ? '\0' : platform::UpperCase(drive[0]);
    // A dropped drive is left alone: on a drive without a bin it would go to the shred run whole.
    if (letter && IsDriveRoot(path)) continue;
    if (letter && std::isalpha(static_cast<unsigned char>(letter)) && fixed.find(letter) != std::string::npos) {
      // Already in a bin, by its name or by another way there (a trailing dot, "..", a link).
      if (Upper(path).compare(1, in_bin.size(), in_bin) == 0 || store::IsInBinFolder(store::TrimPath(path))) continue;
      plan.to_bin.push_back(store::TrimPath(path));
      // A mapping with fewer names than paths leaves the later items under their physical names.
      if (mapped) plan.to_bin_names.push_back(i < names.size() ? names[i] : "");
    } else if (std::isalpha(static_cast<unsigned char>(letter))) {
      // A lettered drive without a bin. "\\" and "2:" are two characters too, but name no drive.
      plan.to_shred.push_back(store::TrimPath(path));
    }
  }
  return plan;
}

bool SendToBin(bool from_list, const std::vector<std::string>& paths, IDataObject* data_object, bool refresh_icon) {
  std::vector<std::string> source, names;
  bool mapped = false;
  if (from_list) {
    source = paths;
  } else {
    if (data_object) ReadTransferData(data_object, &source, &names, &mapped);
  }
  if (source.empty()) return false;

  SendPlan plan = ClassifyPaths(source, names, mapped);
  if (!plan.to_shred.empty()) shred::ShredItems(plan.to_shred, false, nullptr);
  if (!plan.to_bin.empty() && !from_list && !ConfirmSend(plan.to_bin, plan.to_bin_names)) plan.to_bin.clear();

  // Each bin folder's names, and the names its index records, are read once per send.
  std::map<char, std::unique_ptr<BinFolder>> folders;
  for (size_t i = 0; i < plan.to_bin.size(); ++i) {
    const std::string& path = plan.to_bin[i];
    const std::string folder = std::string(1, path[0]) + ":\\" + store::kBinFolderName;
    auto& bin = folders[path[0]];
    if (!bin) bin = std::make_unique<BinFolder>(folder);
    std::string original = path;
    if (mapped && !store::TrimPath(plan.to_bin_names[i]).empty()) {
      size_t cut = path.find_last_of("\\:");
      original = path.substr(0, cut + 1) + plan.to_bin_names[i];
    }
    SendOne(path, original, folder, *bin);
  }
  if (refresh_icon) restore::UpdateIcon();
  return true;
}

bool ExtPreparateData(const char* buffer, int count, bool refresh_icon) {
  std::vector<std::string> paths = SplitExportBuffer(buffer, count);
  store::PrepareBinFolders();
  return SendToBin(true, paths, nullptr, refresh_icon);
}

}  // namespace emberbox::intake
