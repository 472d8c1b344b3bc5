#include "platform/registry/registry.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/base/fault_injection.h"
#include "platform/base/last_error.h"
#include "platform/registry/registry_database.h"
#include "platform/registry/registry_faults.h"
#include "platform/registry/registry_keys.h"

using namespace emberbox::platform::registry;

namespace {

// A write that a test's fault hook makes fail.
bool WriteFault() { return emberbox::platform::FaultAt(emberbox::platform::FaultPoint::kRegistry); }

// Checks that the handle's key still exists and that the handle carries `needed`. A hive's rights
// are those the rules leave at the time of the call.
LONG CheckKey(sqlite3* db, const ResolvedKey& base, REGSAM needed) {
  KeyRow row;
  if (!LoadKey(db, base.id, &row)) return ERROR_KEY_DELETED;
  REGSAM granted = base.granted;
  if (base.is_hive && Grant(base.hive, base.path, row.null_dacl, MAXIMUM_ALLOWED, &granted) != ERROR_SUCCESS) {
    return ERROR_ACCESS_DENIED;
  }
  return (granted & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

std::string ValueName(LPCSTR name) { return name ? std::string(name) : std::string(); }

// Copies `data` into a caller's buffer with RegQueryValueExA's rules.
LONG CopyData(const std::string& data, LPBYTE out, LPDWORD size) {
  if (out && !size) return ERROR_INVALID_PARAMETER;
  if (!size) return ERROR_SUCCESS;
  DWORD needed = static_cast<DWORD>(data.size());
  if (out && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (out) std::memcpy(out, data.data(), data.size());
  *size = needed;
  return ERROR_SUCCESS;
}

// Copies a name into a caller's buffer with RegEnumKeyExA's rules (size in characters, NUL counted
// on the way in, not on the way out).
LONG CopyName(const std::string& name, LPSTR out, LPDWORD size) {
  if (!out || !size) return ERROR_INVALID_PARAMETER;
  if (*size < name.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(out, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

LONG OpenKey(HKEY key, LPCSTR sub_key, REGSAM desired, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  ResolvedKey base;
  if (!ResolveHandle(key, &base)) return ERROR_INVALID_HANDLE;
  KeyPath parts;
  if (LONG error = ParseKeyPath(sub_key ? sub_key : "", &parts); error != ERROR_SUCCESS) return error;
  std::int64_t id = 0;
  KeyPath names;
  REGSAM granted = 0;
  LONG error = RunTransaction(false, [&](sqlite3* db) -> LONG {
    KeyRow start;
    if (!LoadKey(db, base.id, &start)) return ERROR_KEY_DELETED;
    std::vector<KeyRow> found;
    Walk(db, base.id, parts, &found, &names);
    if (found.size() < parts.size()) return ERROR_FILE_NOT_FOUND;
    KeyRow target = found.empty() ? start : found.back();
    id = target.id;
    return Grant(base.hive, Join(base.path, names), target.null_dacl, desired, &granted);
  });
  if (error != ERROR_SUCCESS) return error;
  *result = NewKeyHandle(base.hive, id, Join(base.path, names), granted);
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR key_class, DWORD options, REGSAM desired,
                        const void* security_attributes, PHKEY result, LPDWORD disposition) {
  (void)reserved, (void)key_class, (void)security_attributes;
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
  ResolvedKey base;
  if (!ResolveHandle(key, &base)) return ERROR_INVALID_HANDLE;
  KeyPath parts;
  if (LONG error = ParseKeyPath(sub_key ? sub_key : "", &parts); error != ERROR_SUCCESS) return error;
  std::int64_t id = 0;
  KeyPath names;
  REGSAM granted = 0;
  bool created = false;
  try {
    LONG error = RunTransaction(true, [&](sqlite3* db) -> LONG {
      names.clear();
      created = false;
      KeyRow start;
      if (!LoadKey(db, base.id, &start)) return ERROR_KEY_DELETED;
      std::vector<KeyRow> found;
      Walk(db, base.id, parts, &found, &names);
      if (found.size() < parts.size()) {
        // Creating needs the right to create subkeys on the deepest key that exists.
        KeyRow parent = found.empty() ? start : found.back();
        KeyPath parent_path = Join(base.path, names);
        REGSAM parent_rights = 0;
        if (Grant(base.hive, parent_path, parent.null_dacl, KEY_CREATE_SUB_KEY, &parent_rights) != ERROR_SUCCESS) {
          return ERROR_ACCESS_DENIED;
        }
        if (found.empty() && !base.is_hive && !(base.granted & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        if (WriteFault()) return ERROR_REGISTRY_IO_FAILED;
        std::int64_t now = NowFileTime();
        Statement add(db, "INSERT INTO keys(parent, name, written) VALUES (?, ?, ?)");
        for (std::size_t i = found.size(); i < parts.size(); ++i) {
          add.Reset();
          add.Bind(1, parent.id).Bind(2, parts[i]).Bind(3, now).Step();
          Touch(db, parent.id);
          parent = KeyRow{LastInsertId(db), false};
          found.push_back(parent);
          names.push_back(parts[i]);
        }
        created = true;
      }
      KeyRow target = found.empty() ? start : found.back();
      id = target.id;
      return Grant(base.hive, Join(base.path, names), target.null_dacl, desired, &granted);
    });
    if (error != ERROR_SUCCESS) return error;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  *result = NewKeyHandle(base.hive, id, Join(base.path, names), granted);
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM desired, PHKEY result) {
  (void)options;
  try {
    return OpenKey(key, sub_key, desired, result);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LSTATUS RegOpenKeyA(HKEY key, LPCSTR sub_key, PHKEY result) {
  return RegOpenKeyExA(key, sub_key, 0, MAXIMUM_ALLOWED, result);
}

LSTATUS RegCloseKey(HKEY key) {
  if (HiveId(key)) return ERROR_SUCCESS;
  return CloseKeyHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  (void)reserved;
  if (!data && size) return ERROR_NOACCESS;
  ResolvedKey base;
  if (!ResolveHandle(key, &base)) return ERROR_INVALID_HANDLE;
  try {
    std::string value_name = ValueName(name);
    return RunTransaction(true, [&](sqlite3* db) -> LONG {
      if (LONG error = CheckKey(db, base, KEY_SET_VALUE); error != ERROR_SUCCESS) return error;
      if (SetFails(base.hive, base.path, value_name)) return ERROR_ACCESS_DENIED;
      if (WriteFault()) return ERROR_REGISTRY_IO_FAILED;
      Statement upsert(db,
                       "INSERT INTO vals(key, name, type, data) VALUES (?, ?, ?, ?) "
                       "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
      upsert.Bind(1, base.id).Bind(2, value_name).Bind(3, static_cast<std::int64_t>(type)).BindBlob(4, data, size);
      upsert.Step();
      Touch(db, base.id);
      return ERROR_SUCCESS;
    });
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  (void)reserved;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  ResolvedKey base;
  if (!ResolveHandle(key, &base)) return ERROR_INVALID_HANDLE;
  try {
    std::string value_name = ValueName(name);
    std::string bytes;
    DWORD value_type = REG_NONE;
    LONG error = RunTransaction(false, [&](sqlite3* db) -> LONG {
      if (LONG error = CheckKey(db, base, KEY_QUERY_VALUE); error != ERROR_SUCCESS) return error;
      Statement select(db, "SELECT type, data FROM vals WHERE key = ? AND name = ?");
      if (!select.Bind(1, base.id).Bind(2, value_name).Step()) return ERROR_FILE_NOT_FOUND;
      value_type = static_cast<DWORD>(select.Int(0));
      bytes = select.Blob(1);
      return ERROR_SUCCESS;
    });
    if (error != ERROR_SUCCESS) return error;
    if (type) *type = value_type;
    return CopyData(bytes, data, size);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) {
  ResolvedKey base;
  if (!ResolveHandle(key, &base)) return ERROR_INVALID_HANDLE;
  try {
    std::string value_name = ValueName(name);
    return RunTransaction(true, [&](sqlite3* db) -> LONG {
      if (LONG error = CheckKey(db, base, KEY_SET_VALUE); error != ERROR_SUCCESS) return error;
      if (WriteFault()) return ERROR_REGISTRY_IO_FAILED;
      Statement remove(db, "DELETE FROM vals WHERE key = ? AND name = ?");
      remove.Bind(1, base.id).Bind(2, value_name).Step();
      if (ChangedRows(db) == 0) return ERROR_FILE_NOT_FOUND;
      Touch(db, base.id);
      return ERROR_SUCCESS;
    });
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR sub_key) {
  if (!sub_key) return ERROR_INVALID_PARAMETER;
  ResolvedKey base;
  if (!ResolveHandle(key, &base)) return ERROR_INVALID_HANDLE;
  KeyPath parts;
  if (LONG error = ParseKeyPath(sub_key, &parts); error != ERROR_SUCCESS) return error;
  if (base.is_hive && parts.empty()) return ERROR_ACCESS_DENIED;
  try {
    return RunTransaction(true, [&](sqlite3* db) -> LONG {
      KeyRow start;
      if (!LoadKey(db, base.id, &start)) return ERROR_KEY_DELETED;
      std::vector<KeyRow> found;
      KeyPath names;
      Walk(db, base.id, parts, &found, &names);
      if (found.size() < parts.size()) return ERROR_FILE_NOT_FOUND;
      KeyRow target = found.empty() ? start : found.back();
      if (found.empty()) {
        if (!(base.granted & DELETE)) return ERROR_ACCESS_DENIED;
      } else {
        REGSAM granted = 0;
        if (Grant(base.hive, Join(base.path, names), target.null_dacl, DELETE, &granted) != ERROR_SUCCESS) {
          return ERROR_ACCESS_DENIED;
        }
      }
      Statement children(db, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
      if (children.Bind(1, target.id).Step()) return ERROR_ACCESS_DENIED;
      if (WriteFault()) return ERROR_REGISTRY_IO_FAILED;
      Statement values(db, "DELETE FROM vals WHERE key = ?");
      values.Bind(1, target.id).Step();
      Statement parent(db, "SELECT parent FROM keys WHERE id = ?");
      parent.Bind(1, target.id).Step();
      std::int64_t parent_id = parent.Int(0);
      Statement remove(db, "DELETE FROM keys WHERE id = ?");
      remove.Bind(1, target.id).Step();
      Touch(db, parent_id);
      return ERROR_SUCCESS;
    });
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved, LPSTR key_class,
                      LPDWORD class_size, FILETIME* last_write_time) {
  (void)reserved;
  if (!name || !name_size) return ERROR_INVALID_PARAMETER;
  ResolvedKey base;
  if (!ResolveHandle(key, &base)) return ERROR_INVALID_HANDLE;
  try {
    std::string found;
    std::int64_t written = 0;
    LONG error = RunTransaction(false, [&](sqlite3* db) -> LONG {
      if (LONG error = CheckKey(db, base, KEY_ENUMERATE_SUB_KEYS); error != ERROR_SUCCESS) return error;
      Statement select(db, "SELECT name, written FROM keys WHERE parent = ? ORDER BY name, id LIMIT 1 OFFSET ?");
      if (!select.Bind(1, base.id).Bind(2, static_cast<std::int64_t>(index)).Step()) return ERROR_NO_MORE_ITEMS;
      found = select.Text(0);
      written = select.Int(1);
      return ERROR_SUCCESS;
    });
    if (error != ERROR_SUCCESS) return error;
    if (LONG copied = CopyName(found, name, name_size); copied != ERROR_SUCCESS) return copied;
    if (key_class && class_size && *class_size > 0) key_class[0] = '\0';
    if (class_size) *class_size = 0;
    if (last_write_time) {
      last_write_time->dwLowDateTime = static_cast<DWORD>(written);
      last_write_time->dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(written) >> 32);
    }
    return ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD data_size) {
  (void)reserved;
  if (!name || !name_size || (data && !data_size)) return ERROR_INVALID_PARAMETER;
  ResolvedKey base;
  if (!ResolveHandle(key, &base)) return ERROR_INVALID_HANDLE;
  try {
    std::string found, bytes;
    DWORD value_type = REG_NONE;
    LONG error = RunTransaction(false, [&](sqlite3* db) -> LONG {
      if (LONG error = CheckKey(db, base, KEY_QUERY_VALUE); error != ERROR_SUCCESS) return error;
      Statement select(db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY rowid LIMIT 1 OFFSET ?");
      if (!select.Bind(1, base.id).Bind(2, static_cast<std::int64_t>(index)).Step()) return ERROR_NO_MORE_ITEMS;
      found = select.Text(0);
      value_type = static_cast<DWORD>(select.Int(1));
      bytes = select.Blob(2);
      return ERROR_SUCCESS;
    });
    if (error != ERROR_SUCCESS) return error;
    if (LONG copied = CopyName(found, name, name_size); copied != ERROR_SUCCESS) return copied;
    if (type) *type = value_type;
    return CopyData(bytes, data, data_size);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LSTATUS RegSetKeySecurity(HKEY key, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor) {
  if (!descriptor) return ERROR_INVALID_PARAMETER;
  if (!(information & DACL_SECURITY_INFORMATION)) return ERROR_SUCCESS;  // owners, groups, SACLs: not kept
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) return ERROR_INVALID_PARAMETER;
  if (dacl && dacl->AclSize < sizeof(ACL)) return ERROR_INVALID_PARAMETER;
  ResolvedKey base;
  if (!ResolveHandle(key, &base)) return ERROR_INVALID_HANDLE;
  try {
    std::string stored;
    if (present) {
      stored.push_back(static_cast<char>(SE_DACL_PRESENT | (defaulted ? SE_DACL_DEFAULTED : 0)));
      if (dacl) stored.append(reinterpret_cast<const char*>(dacl), dacl->AclSize);
    }
    return RunTransaction(true, [&](sqlite3* db) -> LONG {
      if (LONG error = CheckKey(db, base, WRITE_DAC); error != ERROR_SUCCESS) return error;
      if (WriteFault()) return ERROR_REGISTRY_IO_FAILED;
      Statement update(db, "UPDATE keys SET security = ? WHERE id = ?");
      if (present) update.BindBlob(1, stored.data(), stored.size());
      else update.BindNull(1);
      update.Bind(2, base.id).Step();
      return ERROR_SUCCESS;
    });
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LSTATUS RegGetKeySecurity(HKEY key, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor,
                          LPDWORD size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  ResolvedKey base;
  if (!ResolveHandle(key, &base)) return ERROR_INVALID_HANDLE;
  try {
    std::string stored;
    bool recorded = false;
    LONG error = RunTransaction(false, [&](sqlite3* db) -> LONG {
      if (LONG error = CheckKey(db, base, READ_CONTROL); error != ERROR_SUCCESS) return error;
      Statement select(db, "SELECT security FROM keys WHERE id = ?");
      select.Bind(1, base.id).Step();
      recorded = !select.IsNull(0);
      stored = select.Blob(0);
      return ERROR_SUCCESS;
    });
    if (error != ERROR_SUCCESS) return error;
    SECURITY_DESCRIPTOR_RELATIVE header{};
    header.Revision = SECURITY_DESCRIPTOR_REVISION;
    header.Control = SE_SELF_RELATIVE;
    std::string acl;
    if ((information & DACL_SECURITY_INFORMATION) && recorded && !stored.empty()) {
      header.Control |= static_cast<BYTE>(stored[0]);
      acl = stored.substr(kSecurityHeader);
      if (!acl.empty()) header.Dacl = sizeof header;
    }
    DWORD needed = static_cast<DWORD>(sizeof header + acl.size());
    if (!descriptor || *size < needed) {
      *size = needed;
      return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(descriptor, &header, sizeof header);
    std::memcpy(static_cast<BYTE*>(descriptor) + sizeof header, acl.data(), acl.size());
    *size = needed;
    return ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

namespace emberbox::platform {

const char* RegistryErrorMessage(LONG error) {
  switch (static_cast<DWORD>(error)) {
    case ERROR_BAD_PATHNAME: return "The specified path is invalid.";
    case ERROR_NO_MORE_ITEMS: return "No more data is available.";
    case ERROR_NOACCESS: return "Invalid access to memory location.";
    case ERROR_BADDB: return "The configuration registry database is corrupt.";
    case ERROR_BADKEY: return "The configuration registry key is invalid.";
    case ERROR_REGISTRY_IO_FAILED:
      return "An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, "
             "or write out, or flush, one of the files that contain the system's image of the registry.";
    case ERROR_KEY_DELETED: return "Illegal operation attempted on a registry key that has been marked for deletion.";
    case ERROR_MOD_NOT_FOUND: return "The specified module could not be found.";
    case ERROR_PROC_NOT_FOUND: return "The specified procedure could not be found.";
    default: return Win32ErrorMessage(static_cast<DWORD>(error));
  }
}


}  // namespace emberbox::platform

std::string emberbox::platform::ReadStringValue(HKEY root, const std::string& key, const char* name) {
  HKEY handle;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return "";
  DWORD type = 0, size = 0;
  std::string value;
  if (RegQueryValueExA(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    value.resize(size);
    if (RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS) {
      size = 0;
    }
    value.resize(strnlen(value.c_str(), size));
  }
  RegCloseKey(handle);
  return value;
}
