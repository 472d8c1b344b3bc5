/*
 * Turns key paths into lists of names, finds keys in the keys table one name at a time, and
 * represents open keys by handles. Each handle carries the key's hive, id, path and granted
 * rights, all fixed when the handle is made. Later calls resolve a handle with ResolveHandle and
 * read the key again with LoadKey, which tells them when the key is gone. The three hive handles
 * are not in the handle table; they resolve to their fixed ids.
 */
#include "platform/registry/registry_keys.h"

#include <chrono>
#include <memory>

#include "platform/base/handles.h"
#include "platform/files/paths.h"
#include "platform/registry/registry_database.h"

namespace emberbox::platform::registry {

namespace {

// What an open key's handle points to; no code here changes its fields after construction.
class KeyObject : public HandleObject {
 public:
  KeyObject(std::int64_t hive, std::int64_t id, KeyPath path, REGSAM granted)
      : hive(hive), id(id), path(std::move(path)), granted(granted) {}
  std::int64_t hive;
  std::int64_t id;
  KeyPath path;
  REGSAM granted;
};

bool HasNullDacl(const std::string& security) {
  // Only a security blob that is exactly the header, with no ACL bytes and the DACL-present bit
  // set, counts as a null DACL.
  return security.size() == kSecurityHeader && (static_cast<BYTE>(security[0]) & SE_DACL_PRESENT);
}

}  // namespace

std::int64_t HiveId(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return kHiveClassesRoot;
  if (key == HKEY_CURRENT_USER) return kHiveCurrentUser;
  if (key == HKEY_LOCAL_MACHINE) return kHiveLocalMachine;
  return 0;
}

LONG ParseKeyPath(std::string_view path, KeyPath* names) {
  names->clear();
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return ERROR_SUCCESS;
  std::size_t start = 0;
  while (true) {
    std::size_t end = path.find('\\', start);
    std::string_view name = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (name.empty()) return ERROR_BAD_PATHNAME;
    names->emplace_back(name);
    if (end == std::string_view::npos) return ERROR_SUCCESS;
    start = end + 1;
  }
}

KeyPath Join(const KeyPath& a, const KeyPath& b) {
  KeyPath all = a;
  all.insert(all.end(), b.begin(), b.end());
  return all;
}

std::int64_t NowFileTime() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // The count since the Unix epoch in 100-nanosecond units, shifted by the constant to count from
  // 1601; integer division drops the leftover nanoseconds.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() / 100 + 116444736000000000LL;
}

bool LoadKey(sqlite3* db, std::int64_t id, KeyRow* row) {
  Statement select(db, "SELECT security FROM keys WHERE id = ?");
  if (!select.Bind(1, id).Step()) return false;
  row->id = id;
  row->null_dacl = !select.IsNull(0) && HasNullDacl(select.Blob(0));
  return true;
}

void Walk(sqlite3* db, std::int64_t start, const KeyPath& path, std::vector<KeyRow>* found, KeyPath* names) {
  // Prepared once and reset for each name. name = ? uses the column's NOCASE collation, so any
  // case finds the key, and the stored name is what goes into names. A missing name just returns;
  // callers compare found's size with the path's to see how far the path exists.
  Statement step(db, "SELECT id, name, security FROM keys WHERE parent = ? AND name = ?");
  std::int64_t parent = start;
  for (const std::string& name : path) {
    step.Reset();
    if (!step.Bind(1, parent).Bind(2, name).Step()) return;
    KeyRow row{step.Int(0), !step.IsNull(2) && HasNullDacl(step.Blob(2))};
    found->push_back(row);
    names->push_back(step.Text(1));
    parent = row.id;
  }
}

void Touch(sqlite3* db, std::int64_t id) {
  Statement update(db, "UPDATE keys SET written = ? WHERE id = ?");
  // Step's result is ignored: an UPDATE returns no row, and a missing id changes nothing.
  update.Bind(1, NowFileTime()).Bind(2, id).Step();
}

bool ResolveHandle(HKEY key, ResolvedKey* resolved) {
  // Hive handles are checked first. They resolve with an id equal to their hive, no path and no
  // granted rights; is_hive tells callers to treat them apart.
  if (std::int64_t hive = HiveId(key)) {
    *resolved = ResolvedKey{hive, hive, {}, 0, true};
    return true;
  }
  auto* object = LookupHandle<KeyObject>(reinterpret_cast<HANDLE>(key));
  if (!object) return false;
  *resolved = ResolvedKey{object->hive, object->id, object->path, object->granted, false};
  return true;
}

HKEY NewKeyHandle(std::int64_t hive, std::int64_t id, KeyPath path, REGSAM granted) {
  auto object = std::make_unique<KeyObject>(hive, id, std::move(path), granted);
  // The handle table takes ownership of the object, and the HANDLE it returns serves as the HKEY.
  return reinterpret_cast<HKEY>(RegisterHandle(std::move(object)));
}

bool CloseKeyHandle(HKEY key) { return CloseHandleOf<KeyObject>(reinterpret_cast<HANDLE>(key)); }

}  // namespace emberbox::platform::registry

namespace emberbox::platform {

HKEY HiveFromName(std::string_view name) {
  struct Entry {
    const char* long_name;
    const char* short_name;
    HKEY hive;
  };
  const Entry entries[] = {{"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
                           {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
                           {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE}};
  for (const Entry& entry : entries) {
    // Long and short names both match, ignoring case; any other name, HKU for one, gives nullptr.
    if (EqualsIgnoreCase(name, entry.long_name) || EqualsIgnoreCase(name, entry.short_name)) return entry.hive;
  }
  return nullptr;
}

const char* HiveName(HKEY hive) {
  switch (registry::HiveId(hive)) {
    case registry::kHiveClassesRoot: return "HKEY_CLASSES_ROOT";
    case registry::kHiveCurrentUser: return "HKEY_CURRENT_USER";
    case registry::kHiveLocalMachine: return "HKEY_LOCAL_MACHINE";
    default: return "";
  }
}

}  // namespace emberbox::platform
