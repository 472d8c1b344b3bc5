// Sending to the bin: the one way anything enters it. Items on fixed drives are moved into their
// drive's bin folder under a fresh stored name and recorded in its index file; items on other lettered
// drives have no bin and are shredded in place; UNC paths, relative paths and items already in a bin
// are ignored.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct IDataObject;

namespace emberbox::intake {

// The paths of the export's buffer: NUL-terminated paths, the list ended by a second NUL, read no
// further than count x 260 bytes. Text after the last NUL within that bound is not taken.
std::vector<std::string> SplitExportBuffer(const char* buffer, int count);

// How the paths of one send are dealt with.
struct SendPlan {
  std::vector<std::string> to_bin;        // trimmed paths on fixed drives
  std::vector<std::string> to_bin_names;  // their mapped names, when the source had a mapping
  std::vector<std::string> to_shred;      // trimmed paths on lettered drives without a bin
};
// Paths of drive roots, of the bin folders and what lies in them, and paths without a drive letter
// are left out.
SendPlan ClassifyPaths(const std::vector<std::string>& paths, const std::vector<std::string>& names, bool mapped);

// Sends the paths of a list (`from_list`) or of a data object (then asking first). True when the
// source yielded at least one path, whatever became of the items. `refresh_icon` brings the bin icon
// up to date at the end.
//
// Each item is moved only after its pair is written (under the index's writers' lock), so no moment of
// the send leaves an item in the bin without its way back; a path too long for the move is left where
// it is, and an item whose move fails loses its pair again and gets its old last-write time back. A
// stored name that a pair of the index still names is not handed out again (see store/pair_writer.h).
// The names in use come from the bin folder's summary of them while it can be trusted
// (store/name_summary.h), so one more send costs the same whatever the bin holds; the move never
// replaces an entry, and a name found taken is passed for the next free one.
bool SendToBin(bool from_list, const std::vector<std::string>& paths, IDataObject* data_object, bool refresh_icon);

// A send of many items holds an index's writers' lock for a lease of items, not for each one: a lease
// ends after a drive's last item, after an item that failed, or once it has lasted this long (50 ms
// unless set), so another writer never waits longer for it. Returns the length it replaces.
std::chrono::milliseconds SetSendLease(std::chrono::milliseconds lease);

// The host's send: splits the buffer, prepares the bin folders and sends the list without asking.
bool ExtPreparateData(const char* buffer, int count, bool refresh_icon);

}  // namespace emberbox::intake
