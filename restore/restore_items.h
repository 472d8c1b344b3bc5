// Restoring: binned items moved back to where they came from, or into a folder of the user's choosing
// under the names they had.
//
// Nothing is ever lost on the way. A file in the way is replaced only after the replace question is
// answered Yes, and only by the binned item taking its place: a binned file replaces it in one move,
// so no moment leaves the place empty; a binned folder (which cannot replace a file so) has the file
// moved aside first, put back when the move fails. A folder in the way is never merged with: the item
// stays in the bin. Nor is an item ever put inside a bin folder, where it would take the place of the
// index file or of another binned item.
#pragma once

#include <string>
#include <vector>

namespace emberbox::restore {

struct RestoreItem {
  std::string original_path;  // where the item was sent from
  std::string stored_path;    // where it lies in the bin
};

enum class RestoreOutcome {
  kRestored,
  kKeptRecycled,  // it came from the Recycle Bin and the warning was not answered Yes
  kKeptDeclined,  // a file is in the way and may not be replaced
  kKeptFolder,    // a folder is in the way
  kKeptInBin,     // its way back leads into a bin folder (an index written by other hands)
  kKeptBadName,   // restoring elsewhere: its old name is no name a file can have
  kFailed,        // the move failed (the shell says why); the item is still in the bin
};
const char* OutcomeText(RestoreOutcome outcome);

// True when the first folder below the drive's root of `original_path` (trimmed, as every path taken from
// outside is) begins with "RECYCLED", in any case (C:\RECYCLED\, C:\Recycled Stuff\).
bool IsFromRecycleBin(const std::string& original_path);

// What a restore will do with one item, judged before anything of it moves.
enum class RestorePlan {
  kMove,         // nothing is in the way: the item is moved there
  kAskReplace,   // a file (or a link) is in the way: it is replaced only when the question says Yes
  kKeptFolder,   // a folder is in the way: the item stays
  kKeptInBin,    // the way back leads into a bin folder: the item stays
  kKeptBadName,  // restoring elsewhere under an old name that is no file name: the item stays
};
struct RestoreStep {
  std::string target;       // where the item goes ("" for kKeptBadName)
  RestorePlan plan = RestorePlan::kMove;
  bool recycled = false;    // it came from the Recycle Bin: the warning is asked first (to its old place)
};

// The steps of a restore of `items` to their original paths (`folder` empty) or into `folder`, one per
// item, as the disk lies now. An item whose target an earlier item of the list takes finds a file in the
// way there. The restore itself judges each item by the same rules just before moving it.
std::vector<RestoreStep> PlanRestore(const std::vector<RestoreItem>& items, const std::string& folder);

inline constexpr char kRecycledCaption[] = "Caution!";
inline constexpr char kRecycledWarning[] =
    "Warning:  Items moved to the Recycle Bin may become unavailable. Do you want to proceed?";

// Moves `items` back to their original paths, in order: one warning when any came from the Recycle
// Bin, the replace question for each file in the way; then the index files are compacted and the bin
// icon updated. One outcome per item. Nothing happens for an empty list.
std::vector<RestoreOutcome> RestoreItems(const std::vector<RestoreItem>& items);

// Moves `items` into `folder` ("C:\Docs") under the names they had before they were sent, asking
// before a file there is replaced; then compacts and updates the icon. An item whose old name is no
// plain file name ("..", "a/../b", empty) stays in the bin rather than land outside `folder`.
std::vector<RestoreOutcome> RestoreItemsTo(const std::vector<RestoreItem>& items, const std::string& folder);

// Where RestoreItemsTo puts an item sent from `original_path`: `folder` with the item's old name in it;
// "" when that name is no file name, so that the item would land elsewhere.
std::string TargetInFolder(const std::string& folder, const std::string& original_path);

}  // namespace emberbox::restore
