// Taking an item that was deleted elsewhere (a desktop trash) into the bin: the item is moved into
// the bin folder of the drive it first came from, under a fresh stored name, and recorded there with
// that first place as its original path, so that it is restored to where it came from or shredded.
//
// The move is one rename within a file system, never a copy: an item that lies on another file system
// than that bin is refused and stays where it is. As in every send the pair is written first, under the
// index's writers' lock, and the item moved after it; a failed move takes the pair back.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/base/windef.h"

namespace emberbox::intake {

// Moves the item at Windows path `path` into the bin of the drive of `original` (a Windows path on a
// fixed drive, where the item was before it was deleted) and records `original` for it. `deleted` (a
// local time read without time-zone conversion, as the bin shows dates) becomes the item's date of
// deletion where the item can hold one (not a folder or a link, as in a send). False with a message
// saying why when nothing was moved; the item and the index are then as they were.
bool ImportToBin(const std::string& path, const std::string& original, const FILETIME& deleted, std::string* error);

// An import of many items, one after the other, as ImportToBin each: a bin folder's names are read
// once, at its first item, and its index's lock is held for one item at a time.
class BinImport {
 public:
  BinImport();
  ~BinImport();
  BinImport(const BinImport&) = delete;
  BinImport& operator=(const BinImport&) = delete;

  bool Import(const std::string& path, const std::string& original, const FILETIME& deleted, std::string* error);

 private:
  struct Bin;
  std::map<std::string, std::unique_ptr<Bin>> bins_;  // by bin folder
};

}  // namespace emberbox::intake
