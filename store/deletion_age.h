// How long ago the items of the bins were deleted, and which were deleted longer ago than some days:
// what `emberbox empty --older-than DAYS` shreds.
//
// A stored file is dated by its "Date Deleted" (item_columns.h): the last-write time the send stamped
// it with, the local time read without time-zone conversion. A stored folder has no date in the list:
// the send cannot stamp a folder, which keeps its own last-write time, often years older than its
// deletion. It is dated by its own change time instead, which its move into the bin set and nothing
// sets back, so that a folder is never taken for older than the time it was sent.
//
// Nothing is changed; thread-safe as the platform's file calls are.
#pragma once

#include <string>
#include <vector>

#include "platform/base/windef.h"

namespace emberbox::store {

inline constexpr int kMaxAgeDays = 36500;

// The entries of the bin folders of all fixed drives (store::BinEntries(), what `empty` shreds)
// deleted more than `days` whole days before `now` (a UTC file time; the machine's clock for
// GetSystemTimeAsFileTime), drive by drive. An entry whose date cannot be read, or lies after `now`,
// is not among them.
std::vector<std::string> BinEntriesDeletedBefore(int days, const FILETIME& now);

}  // namespace emberbox::store
