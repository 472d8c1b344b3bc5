// Staging binned items for a drag out of the bin, so that a drop target that knows only file lists (a
// Linux file manager, which reads text/uri-list and moves what it names) gets each item under the name
// it had before it was sent (report.doc, not C1.doc).
//
// Just before a drag, each dragged item is renamed, on its own drive and so in one step, from
// "X:\EMBERIZE\C1.doc" to "X:\EMBERIZE\DragOut\C1.doc\report.doc", and the drag offers that path. The
// folder named after the stored name says where the item belongs; beside it "C1.doc.from" holds the
// item's original path, written before the rename. A drop target moves the staged item away; whatever
// it leaves is put back under its stored name afterwards (PutBackStagedItems): at once after a drag
// that was cancelled or taken by no target, and after a drop by the view's tidy step, a moment later,
// when a file manager that moves in the background has had its turn. A drag cut short by a crash leaves
// its staging folder behind; it is put back at the start of the next drag and by the next tidy step
// (and by whoever calls PutBackStagedItems, such as a bin view as it opens).
//
// Nothing is lost on any path: a staged item is never deleted, only renamed, and never onto a name that
// exists (the platform's new-name-only move). While an item is staged its index pair is not live, so a
// compaction meanwhile may drop the pair and a send may even take its stored name; putting it back then
// writes its pair again (from the ".from" file) and, when the name is taken (by an item, or by a pair
// left by one that has gone), uses the first free stored name of its drive letter and extension. An
// item goes back only together with a pair naming its own original path: one whose pair cannot be
// written now (its index locked, the write failing) stays staged, ".from" file and all, for the next
// occasion.
//
// One process at a time stages: a machine-wide lock is held from the staging of a drag until its
// put-back (or until the process ends, crash included). While another process holds it, a drag offers
// its items where they lie (under their stored names) and a put-back leaves the staging folders alone,
// so no process pulls back the items of a drag that another one is running.
//
// Runs on the caller's thread (one thread of a process); the index writers' lock (store/index_file.h) serialises the put-back's
// index writes with every other writer.
#pragma once

#include <string>
#include <vector>

#include "store/bin_folders.h"
#include "store/shred_item.h"

namespace emberbox::restore {

using store::kStagingFolderName;  // one of the bin folder's own names: never listed, never shredded

// "d:\EMBERIZE\DragOut" for drive letter d.
std::string StagingFolderPath(char drive);

// Stages each of `items` as said above and returns, one per item in order, the path a drag offers for
// it: the staged path, or the stored path itself when the item is not staged (missing, not right inside
// a bin folder, an old name that is no file name, or a rename that failed).
std::vector<std::string> StageForDragOut(const std::vector<store::TShredItem>& items);

// Puts every staged item of every fixed drive back into its bin folder and removes the staging folders
// it empties. The number of items put back; 0, touching nothing, while another process's drag runs.
int PutBackStagedItems();

}  // namespace emberbox::restore
