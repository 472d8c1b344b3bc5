// The registry: keys and typed values in three hives, kept in one SQLite database in the machine
// (registry.db), shared by every process that uses the platform.
//
// Every call runs in its own transaction; writers of one database are serialised by SQLite (WAL mode,
// a busy timeout of ten seconds), so two processes writing the same key both keep their values and the
// last write of one value wins. Key and value names compare ignoring ASCII case and keep the case they
// were created with. A key path is a sequence of names separated by backslashes and may end in one
// backslash. Subkeys enumerate in name order, values in the order they were created.
//
// Results are Win32 error codes (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND for a missing key or value,
// ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE, ERROR_KEY_DELETED for a handle whose key another handle
// deleted, ERROR_BADDB for a damaged database, ...). Access rights are checked where Win32 checks
// them: the rights asked for when a key is opened decide what its handle may do.
//
// Thread-safe; one call at a time per handle.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry/security.h"
#include "platform/base/windef.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LPBYTE = BYTE*;
using LSTATUS = LONG;

// The hives. HKEY_CLASSES_ROOT is a hive of its own here, not a view of the other two.
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(LONG(0x80000000)));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(LONG(0x80000001)));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(LONG(0x80000002)));

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM READ_CONTROL = 0x00020000;
constexpr REGSAM WRITE_DAC = 0x00040000;
constexpr REGSAM WRITE_OWNER = 0x00080000;
constexpr REGSAM SYNCHRONIZE = 0x00100000;
constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Options and dispositions of RegCreateKeyExA.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens `sub_key` of `key`, creating it and every missing key on the way. Creating needs the right to
// create subkeys on the key above. `options` must be REG_OPTION_NON_VOLATILE; the class and the
// security attributes are accepted and not kept. `disposition` (optional) tells whether it was new.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR key_class, DWORD options, REGSAM desired,
                        const void* security_attributes, PHKEY result, LPDWORD disposition);

// Opens an existing key; a null or empty `sub_key` opens `key` itself again.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM desired, PHKEY result);

// Opens an existing key with the most rights the caller has on it (at least reading).
LSTATUS RegOpenKeyA(HKEY key, LPCSTR sub_key, PHKEY result);

// Closes a key handle. Closing a hive is allowed and does nothing.
LSTATUS RegCloseKey(HKEY key);

// Stores `size` bytes of `data` as the value `name` (null or empty: the key's default value) with the
// type given; the bytes are kept as they are. Needs KEY_SET_VALUE.
LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);

// Reads a value. With `data` null only the type and the size are reported. When *size is too small
// the result is ERROR_MORE_DATA and *size the size needed; nothing is copied. Needs KEY_QUERY_VALUE.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);

// Deletes one value. Needs KEY_SET_VALUE.
LSTATUS RegDeleteValueA(HKEY key, LPCSTR name);

// Deletes `sub_key` of `key` with its values. A key that still has subkeys is refused with
// ERROR_ACCESS_DENIED, as is a hive. Needs the right to delete the key itself.
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR sub_key);

// The name of subkey number `index` (in name order); *name_size holds the buffer's size in characters
// and receives the name's length without its NUL. ERROR_NO_MORE_ITEMS past the last one,
// ERROR_MORE_DATA when the buffer is too small. Needs KEY_ENUMERATE_SUB_KEYS.
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved, LPSTR key_class,
                      LPDWORD class_size, FILETIME* last_write_time);

// Value number `index` (in creation order): its name as in RegEnumKeyExA, its type and data as in
// RegQueryValueExA. Needs KEY_QUERY_VALUE.
LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD data_size);

// Records the DACL part of `descriptor` (DACL_SECURITY_INFORMATION; other parts are ignored). A key
// with a null DACL grants every right to everyone, whatever the injected faults say. Needs WRITE_DAC.
LSTATUS RegSetKeySecurity(HKEY key, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor);

// Writes the key's self-relative descriptor (only its DACL part) into `descriptor`; when *size is too
// small the result is ERROR_INSUFFICIENT_BUFFER and *size the size needed. Needs READ_CONTROL.
LSTATUS RegGetKeySecurity(HKEY key, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor,
                          LPDWORD size);

namespace emberbox::platform {

// The message text for a registry result, including the codes the general table does not know.
const char* RegistryErrorMessage(LONG error);

// The text of value `name` ("" for the default value) of `key` under `root`; "" when the key or the
// value is missing or the value is no string.
std::string ReadStringValue(HKEY root, const std::string& key, const char* name = "");

// The hive for a root name, long ("HKEY_CURRENT_USER") or short ("HKCU"), any case; null when unknown.
HKEY HiveFromName(std::string_view name);
// The long name of a hive ("HKEY_CURRENT_USER"); "" for anything else.
const char* HiveName(HKEY hive);

// Fault injection for tests. The rules live in the environment variable EMBERBOX_REGISTRY_FAULTS, so
// that child processes inherit them: entries separated by ';', each one of
//
//     deny-open  HIVE[\KEY]         the key and everything below it cannot be opened or created
//     deny-write HIVE[\KEY]         ... can be opened only for reading; no write, create or delete
//     fail-set   HIVE\KEY|NAME      setting the value NAME of that key fails with ERROR_ACCESS_DENIED
//
// A hive is named as HiveFromName accepts it. The two deny rules act as a missing right does on
// Windows: the open asking for that right fails with ERROR_ACCESS_DENIED. A key that carries a null DACL
// is exempt from them. SetRegistryFaults replaces the rules ("" removes them) and returns false, with
// a message, when an entry is malformed.
bool SetRegistryFaults(std::string_view rules, std::string* error = nullptr);

}  // namespace emberbox::platform
