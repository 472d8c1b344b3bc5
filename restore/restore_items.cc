#include "restore/restore_items.h"

#include <cctype>
#include <optional>
#include <unordered_set>

#include "platform/files/resolution_scope.h"
#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "platform/files/paths.h"
#include "platform/shell/shell_file_operation.h"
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

// The plan for one item, as the disk lies now.
RestorePlan PlanOne(const std::string& target) {
  if (target.empty()) return RestorePlan::kKeptBadName;
  // A bin folder's contents are the bin's own: an item put there would replace its index or another item.
  if (store::IsInBinFolder(target)) return RestorePlan::kKeptInBin;
  const DWORD in_the_way = GetFileAttributesA(target.c_str());
  if (in_the_way == INVALID_FILE_ATTRIBUTES) return RestorePlan::kMove;
  // A link is replaced like a file, even a link to a folder: nothing is merged into a folder through it.
  const bool folder = (in_the_way & FILE_ATTRIBUTE_DIRECTORY) && !(in_the_way & FILE_ATTRIBUTE_REPARSE_POINT);
  return folder ? RestorePlan::kKeptFolder : RestorePlan::kAskReplace;
}

// Moves one stored item to `target`, asking before a file there is replaced.
RestoreOutcome RestoreOne(const std::string& stored, const std::string& target) {
  switch (PlanOne(target)) {
    case RestorePlan::kKeptBadName: return RestoreOutcome::kKeptBadName;
    case RestorePlan::kKeptInBin: return RestoreOutcome::kKeptInBin;
    case RestorePlan::kKeptFolder: return RestoreOutcome::kKeptFolder;
    case RestorePlan::kMove: return store::ShellMove(stored, target) ? RestoreOutcome::kRestored : RestoreOutcome::kFailed;
    case RestorePlan::kAskReplace: break;
  }
  const DWORD in_the_way = GetFileAttributesA(target.c_str());
  if (in_the_way == INVALID_FILE_ATTRIBUTES) {
    return store::ShellMove(stored, target) ? RestoreOutcome::kRestored : RestoreOutcome::kFailed;
  }
  // Any file in the way is asked about, also one dated outside the MS-DOS range.
  if (!ConfirmReplace(target, stored)) return RestoreOutcome::kKeptDeclined;
  if (std::optional<RestoreOutcome> replaced = ReplaceFile(stored, target, in_the_way)) return *replaced;
  if (in_the_way & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(target.c_str(), in_the_way & ~FILE_ATTRIBUTE_READONLY);
  const std::string aside = AsideName(target);
  if (!store::ShellMove(target, aside)) {
    if (in_the_way & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(target.c_str(), in_the_way);
    return RestoreOutcome::kFailed;
  }
  if (!store::ShellMove(stored, target)) {
    if (store::ShellMove(aside, target) && (in_the_way & FILE_ATTRIBUTE_READONLY)) {
      SetFileAttributesA(target.c_str(), in_the_way);
    }
    return RestoreOutcome::kFailed;
  }
  DeleteFileA(aside.c_str());
  return RestoreOutcome::kRestored;
}

// The targets of `items`: their original paths (`folder` empty) or their old names in `folder`.
std::vector<std::string> Targets(const std::vector<RestoreItem>& items, const std::string& folder) {
  std::vector<std::string> targets;
  targets.reserve(items.size());
  for (const RestoreItem& item : items) {
    targets.push_back(folder.empty() ? store::TrimPath(item.original_path) : TargetInFolder(folder, item.original_path));
  }
  return targets;
}

std::vector<RestoreOutcome> RestoreAll(const std::vector<RestoreItem>& items, const std::string& folder) {
  std::vector<RestoreOutcome> outcomes(items.size(), RestoreOutcome::kRestored);
  if (items.empty()) return outcomes;
  platform::ResolutionScope resolutions;  // the folders of the items, resolved once for all
  const std::vector<std::string> targets = Targets(items, folder);
  // Only a restore to the old places is warned about the Recycle Bin.
  bool keep_recycled = false;
  if (folder.empty()) {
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
    outcomes[i] = RestoreOne(store::TrimPath(items[i].stored_path), targets[i]);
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
  const std::string path = store::TrimPath(original_path);
  std::string folder = path.substr(0, path.find_last_of('\\') + 1);
  if (folder.size() < 11) return false;
  return platform::EqualsIgnoreCase(std::string_view(folder).substr(3, 8), "RECYCLED");
}

std::vector<RestoreOutcome> RestoreItems(const std::vector<RestoreItem>& items) { return RestoreAll(items, ""); }

std::vector<RestoreStep> PlanRestore(const std::vector<RestoreItem>& items, const std::string& folder) {
  const std::vector<std::string> targets = Targets(items, folder);
  std::vector<RestoreStep> steps;
  steps.reserve(items.size());
  std::unordered_set<std::string, platform::IgnoreCaseHash, platform::IgnoreCaseEqual> taken;
  for (size_t i = 0; i < items.size(); ++i) {
    RestoreStep& step = steps.emplace_back();
    step.target = targets[i];
    step.recycled = folder.empty() && IsFromRecycleBin(items[i].original_path);
    step.plan = PlanOne(step.target);
    // A free target that an earlier item of this plan goes to is taken by the time this one moves.
    if (step.plan == RestorePlan::kMove && taken.contains(step.target)) step.plan = RestorePlan::kAskReplace;
    if (step.plan == RestorePlan::kMove || step.plan == RestorePlan::kAskReplace) taken.insert(step.target);
  }
  return steps;
}

std::string TargetInFolder(const std::string& folder, const std::string& original_path) {
  const std::string name(store::DisplayNameOf(store::TrimPath(original_path)));
  if (!platform::IsValidWindowsName(name)) return "";
  return folder + (folder.empty() || folder.back() == '\\' ? "" : "\\") + name;
}

std::vector<RestoreOutcome> RestoreItemsTo(const std::vector<RestoreItem>& items, const std::string& folder) {
  return RestoreAll(items, folder);
}

}  // namespace emberbox::restore
