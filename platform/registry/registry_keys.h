// Inside the platform: registry keys as the registry's calls see them. Key paths and hives, the rows of
// the keys table, and the handles (HKEY) that stand for open keys.
//
// A key path is a list of names; the names a walk finds are the ones stored, in the case they were
// created with. The calls that take a connection run inside a transaction (registry_database.h) and
// throw SqliteError when SQLite fails. Thread-safe, as the handle table is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"

struct sqlite3;

namespace emberbox::platform::registry {

using KeyPath = std::vector<std::string>;

// The hives' ids: the ids of their rows in the keys table. 0 is no hive.
inline constexpr std::int64_t kHiveClassesRoot = 1;
inline constexpr std::int64_t kHiveCurrentUser = 2;
inline constexpr std::int64_t kHiveLocalMachine = 3;

// The id of the hive `key` names; 0 when it names none (an open key's handle, or anything else).
std::int64_t HiveId(HKEY key);

// "a\b\" -> {a, b}. A null or empty path is no name; a leading backslash or an empty name is
// ERROR_BAD_PATHNAME.
LONG ParseKeyPath(std::string_view path, KeyPath* names);

// `a` followed by `b`.
KeyPath Join(const KeyPath& a, const KeyPath& b);

// Now, as a FILETIME's count of 100-nanosecond intervals since 1601.
std::int64_t NowFileTime();

// The stored form of a key's DACL (the keys table's security): its control bits in one byte, then the
// ACL's bytes (none for the null DACL). A key without a recorded DACL stores NULL.
inline constexpr std::size_t kSecurityHeader = 1;

// A key's row, as far as its rights depend on it.
struct KeyRow {
  std::int64_t id = 0;
  bool null_dacl = false;
};

// Reads key `id`; false when there is no such key (any more).
bool LoadKey(sqlite3* db, std::int64_t id, KeyRow* row);

// Follows `path` down from key `start`: `found` receives the keys that exist, in order, and `names`
// their stored names; it stops at the first name that is missing.
void Walk(sqlite3* db, std::int64_t start, const KeyPath& path, std::vector<KeyRow>* found, KeyPath* names);

// Sets the last write time of key `id` to now.
void Touch(sqlite3* db, std::int64_t id);

// What a handle stands for: a hive, or an open key with the rights its handle was given.
struct ResolvedKey {
  std::int64_t hive = 0;
  std::int64_t id = 0;
  KeyPath path;  // below the hive, as stored when the key was opened
  REGSAM granted = 0;
  bool is_hive = false;
};

// What `key` stands for; false for a handle that is neither a hive nor an open key.
bool ResolveHandle(HKEY key, ResolvedKey* resolved);

// A new handle of the key `id` at `path` of `hive` that carries `granted`.
HKEY NewKeyHandle(std::int64_t hive, std::int64_t id, KeyPath path, REGSAM granted);

// Closes the handle of an open key; false when `key` is none.
bool CloseKeyHandle(HKEY key);

}  // namespace emberbox::platform::registry
