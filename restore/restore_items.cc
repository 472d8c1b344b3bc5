#include "restore/restore_items.h"

#include <cctype>
#include <optional>

#include "platform/file_attributes.h"
#include "platform/file_handle.h"
#include "platform/paths.h"
#include "platform/shell_file_operation.h"
#include "platform/ui/message_box.h"
#include "restore/bin_icon.h"
#include "restore/confirm_replace.h"
#include "store/bin_folders.h"
#include "store/file_services.h"
#include "store/index_file.h"
#include "store/shred_item.h"

namespace emberbox::restore {

namespace {

// A free name beside `path` to keep a replaced file under until its replacement is in place.
std::string AsideName(const std::string& path) {
  for (int n = 1;; ++n) {
    std::string aside = path + ".emberbox-replaced-" + std::to_string(n);
    if (GetFileAttributesA(aside.c_str()) == INVALID_FILE_ATTRIBUTES) return aside;
  }
}

// A binned file takes the place of the file `target` in one step, the move replacing it: no moment
// leaves the place empty, or the file in the way anywhere but in its place. It is held open for
// deleting meanwhile, so no program can deny that in between, and a file that a program keeps open
// that way is not replaced. Nothing (to go the other way) when the stored item is a folder or the
// file in the way cannot be held so, a link among others.
std::optional<RestoreOutcome> ReplaceFile(const std::string& stored, const std::string& target, DWORD in_the_way) {
  DWORD binned = GetFileAttributesA(stored.c_str());
  if (binned == INVALID_FILE_ATTRIBUTES || (binned & FILE_ATTRIBUTE_DIRECTORY) ||
      (in_the_way & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return std::nullopt;
  }
  HANDLE held = CreateFileA(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (held == INVALID_HANDLE_VALUE) return std::nullopt;
  if (in_the_way & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(target.c_str(), in_the_way & ~FILE_ATTRIBUTE_READONLY);
  const bool moved = store::ShellMove(stored, target);
  if (!moved && (in_the_way & FILE_ATTRIBUTE_READONLY)) SetFileAttributesA(target.c_str(), in_the_way);
  CloseHandle(held);
  return moved ? RestoreOutcome::kRestored : RestoreOutcome::kFailed;
}

// Moves one stored item to `target`, asking before a file there is replaced.
RestoreOutcome RestoreOne(const std::string& stored, const std::string& target) {
  // A bin folder's contents are the bin's own: an item put there would replace its index or another item.
  if (store::IsInBinFolder(target)) return RestoreOutcome::kKeptInBin;
  DWORD in_the_way = GetFileAttributesA(target.c_str());
  if (in_the_way != INVALID_FILE_ATTRIBUTES && (in_the_way & FILE_ATTRIBUTE_DIRECTORY) &&
      !(in_the_way & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return RestoreOutcome::kKeptFolder;
  }
  std::string aside;
  if (in_the_way != INVALID_FILE_ATTRIBUTES) {
    // Any file in the way is asked about, also one dated outside the MS-DOS range.
    if (!ConfirmReplace(target, stored)) return RestoreOutcome::kKeptDeclined;
    if (std::optional<RestoreOutcome> replaced = ReplaceFile(stored, target, in_the_way)) return *replaced;
    if (in_the_way & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(target.c_str(), in_the_way & ~FILE_ATTRIBUTE_READONLY);
    aside = AsideName(target);
    if (!store::ShellMove(target, aside)) {
      if (in_the_way & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(target.c_str(), in_the_way);
      return RestoreOutcome::kFailed;
    }
  }
  if (!store::ShellMove(stored, target)) {
    if (!aside.empty() && store::ShellMove(aside, target) && (in_the_way & FILE_ATTRIBUTE_READONLY)) {
      SetFileAttributesA(target.c_str(), in_the_way);
    }
    return RestoreOutcome::kFailed;
  }
  if (!aside.empty()) DeleteFileA(aside.c_str());
  return RestoreOutcome::kRestored;
}

// `targets` holds one path per item; an empty one keeps its item in the bin (kKeptBadName).
std::vector<RestoreOutcome> RestoreAll(const std::vector<RestoreItem>& items, const std::vector<std::string>& targets,
                                       bool warn_recycled) {
  std::vector<RestoreOutcome> outcomes(items.size(), RestoreOutcome::kRestored);
  if (items.empty()) return outcomes;
  bool keep_recycled = false;
  if (warn_recycled) {
    bool any = false;
    for (const RestoreItem& item : items) any = any || IsFromRecycleBin(item.original_path);
    keep_recycled = any && MessageBoxA(nullptr, kRecycledWarning, kRecycledCaption,
                                       MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION | MB_SYSTEMMODAL) != IDYES;
  }
  for (size_t i = 0; i < items.size(); ++i) {
    if (keep_recycled && IsFromRecycleBin(items[i].original_path)) {
      outcomes[i] = RestoreOutcome::kKeptRecycled;
      continue;
    }
    outcomes[i] = targets[i].empty() ? RestoreOutcome::kKeptBadName
                                     : RestoreOne(store::TrimPath(items[i].stored_path), targets[i]);
  }
  store::CompactIndexFiles();
  UpdateIcon();
  return outcomes;
}

}  // namespace

const char* OutcomeText(RestoreOutcome outcome) {
  switch (outcome) {
    case RestoreOutcome::kRestored: return "restored";
    case RestoreOutcome::kKeptRecycled: return "kept in the bin (it came from the Recycle Bin)";
    case RestoreOutcome::kKeptDeclined: return "kept in the bin: a file is in the way";
    case RestoreOutcome::kKeptFolder: return "kept in the bin: a folder is in the way";
    case RestoreOutcome::kKeptInBin: return "kept in the bin: its way back leads into a bin folder";
    case RestoreOutcome::kKeptBadName: return "kept in the bin: its old name is no name a file can have";
    case RestoreOutcome::kFailed: return "kept in the bin: the move failed";
  }
  return "";
}

bool IsFromRecycleBin(const std::string& original_path) {
  std::string folder = original_path.substr(0, original_path.find_last_of('\\') + 1);
  if (folder.size() < 11) return false;
  std::string part = folder.substr(3, 8);
  for (char& c : part) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return part == "RECYCLED";
}

std::vector<RestoreOutcome> RestoreItems(const std::vector<RestoreItem>& items) {
  std::vector<std::string> targets;
  for (const RestoreItem& item : items) targets.push_back(store::TrimPath(item.original_path));
  return RestoreAll(items, targets, true);
}

std::string TargetInFolder(const std::string& folder, const std::string& original_path) {
  const std::string name(store::DisplayNameOf(store::TrimPath(original_path)));
  if (!platform::IsValidWindowsName(name)) return "";
  return folder + (folder.empty() || folder.back() == '\\' ? "" : "\\") + name;
}

std::vector<RestoreOutcome> RestoreItemsTo(const std::vector<RestoreItem>& items, const std::string& folder) {
  std::vector<std::string> targets;
  for (const RestoreItem& item : items) targets.push_back(TargetInFolder(folder, item.original_path));
  return RestoreAll(items, targets, false);
}

}  // namespace emberbox::restore
