// Test support for crash and concurrency tests: the items a test puts on a temporary machine's drives,
// followed through the bin, and the checks that none of them is lost or mislabelled, whatever point a
// process of the bin died at.
//
// Every item has content of its own (a file's bytes; a folder's files, by relative path), so it is
// recognised wherever it lies. The checks read the disk, the index files and the registry database
// directly, never through what the code under test says it did.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testing/temp_machine.h"

namespace emberbox::crash {

struct Item {
  std::string original;             // "C:\docs\a.txt": where it was made, the path its pair must name
  std::string content;              // its signature (see Signature)
  std::vector<std::string> places;  // Windows paths outside the bins it may lie at; its original first
  bool may_vanish = false;          // it is being shredded, with the user's consent
  int replaced_by = -1;             // it may vanish only once this item lies at its original path
  std::string stored;               // where it was last found in a bin ("" when outside)
  bool gone = false;                // shredded: no longer followed
};

// The faults one check found; empty when its invariant holds.
using Faults = std::vector<std::string>;

class BinWorld {
 public:
  explicit BinWorld(testing::TempMachine& machine) : machine_(machine) {}

  // Empties every drive folder and forgets every item; the machine's registry and locks stay.
  void Reset();

  // Makes a file of `size` bytes, or a folder of `files` such files, with content of its own at the
  // Windows path `path`, and follows it. Returns its number.
  int MakeFile(const std::string& path, size_t size);
  int MakeFolder(const std::string& path, int files, size_t size);

  Item& item(int id) { return items_[id]; }
  const std::vector<Item>& items() const { return items_; }

  // The host path behind a Windows path ("C:\a\b").
  std::string Host(const std::string& windows_path) const;

  // What lies at a host path: "F" and a file's bytes, "D" and every file below a folder (relative path,
  // length, bytes, in name order), or "" when nothing does.
  static std::string Signature(const std::string& host);

  // Every index file whole: reading succeeds, every line ends with CR LF, the lines pair up, and every
  // stored path lies in its own drive's bin folder.
  Faults CheckIndexFiles() const;

  // The registry database passes SQLite's integrity check.
  Faults CheckRegistry() const;

  // Every summary of a bin folder's names that a send would trust names exactly the names in use: each
  // stored name of the folder's entries and of the pairs of its index (those before the summary's
  // mark at least, those after it at most), and no other.
  Faults CheckNameSummaries() const;

  // Every item lies where it was, or at another of its places, or in a bin folder that the listing
  // pairs with its original path; only an item being shredded may be gone (an item replaced on a
  // restore only once its replacement is in place). Every pair the bin lists names the item that came
  // from its original path. Updates where each item was found (Item::stored, Item::gone).
  Faults CheckItems();

 private:
  testing::TempMachine& machine_;
  std::vector<Item> items_;
  int next_content_ = 0;
};

}  // namespace emberbox::crash
