/*
 * Implements the Win32 registry calls on one SQLite database per machine: keys are rows of `keys`
 * linked by parent id, with the three hives as fixed rows 1 to 3, and values are rows of `vals`.
 * Each call turns its HKEY into a Base (a hive or a registered KeyObject), then runs its work as a
 * lambda in Database::Run, which holds a process-wide mutex, connects when needed and commits or
 * rolls back by the Win32 result the lambda returns. Rights come from Grant, which maps the
 * requested mask and applies fault rules read from an environment variable at each check; keys
 * with a null DACL escape those rules.
 */
#include "platform/registry/registry.h"

#include <pthread.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/base/fault_injection.h"
#include "platform/base/handles.h"
#include "platform/base/last_error.h"
#include "platform/base/machine.h"
#include "platform/shell/shell_folders.h"

namespace {

using emberbox::platform::HandleObject;
using Parts = std::vector<std::string>;

// These equal the ids of the hive rows kSchema inserts, so for a hive the hive id and the root key
// id are the same number.
constexpr std::int64_t kHiveClassesRoot = 1;
constexpr std::int64_t kHiveCurrentUser = 2;
constexpr std::int64_t kHiveLocalMachine = 3;

// The rights a deny-write rule withholds; DELETE among them means such a rule also blocks deleting
// a key.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;
// Generic bits, turned into key rights by MapGeneric.
constexpr REGSAM kGenericRead = 0x80000000, kGenericWrite = 0x40000000, kGenericExecute = 0x20000000,
                 kGenericAll = 0x10000000;

// The stored form of a key's DACL: its control bits, then the ACL's bytes (none for the null DACL).
// A key without a recorded DACL stores NULL.
constexpr std::size_t kSecurityHeader = 1;

// ---------------------------------------------------------------------------------------------------
// Names and paths.

bool EqualNoCase(std::string_view a, std::string_view b) {
  // Folding keeps length, so different lengths can never match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Only A to Z fold; other bytes, UTF-8 included, compare as they are, as with the NOCASE
    // collation of the name columns.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// "a\b\" -> {a, b}. A null or empty path is no component; a leading backslash or an empty component
// is ERROR_BAD_PATHNAME.
LONG ParsePath(std::string_view path, Parts* parts) {
  parts->clear();
  // One trailing backslash is dropped, so "a\b\" gives {a, b}; "a\\" keeps an empty last part
  // after it and fails.
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  // No components means the key the handle already names.
  if (path.empty()) return ERROR_SUCCESS;
  std::size_t start = 0;
  while (true) {
    std::size_t end = path.find('\\', start);
    std::string_view part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // A leading backslash or two in a row give an empty part.
    if (part.empty()) return ERROR_BAD_PATHNAME;
    parts->emplace_back(part);
    if (end == std::string_view::npos) return ERROR_SUCCESS;
    start = end + 1;
  }
}

// 0 means "not a hive"; ResolveBase then looks the value up as a handle and RegCloseKey closes it
// as one.
std::int64_t HiveId(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return kHiveClassesRoot;
  if (key == HKEY_CURRENT_USER) return kHiveCurrentUser;
  if (key == HKEY_LOCAL_MACHINE) return kHiveLocalMachine;
  return 0;
}

// A write that a test's fault hook makes fail.
bool WriteFault() { return emberbox::platform::FaultAt(emberbox::platform::FaultPoint::kRegistry); }

// FILETIME units: 100 ns ticks since 1601, i.e. the Unix-epoch ticks plus the 116444736000000000
// ticks from 1601 to 1970.
std::int64_t NowFileTime() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() / 100 + 116444736000000000LL;
}

// ---------------------------------------------------------------------------------------------------
// Injected faults.

enum class FaultKind { kDenyOpen, kDenyWrite, kFailSet };

// One parsed rule: what it does, which hive and which key path below it.
struct Fault {
  FaultKind kind;
  std::int64_t hive;
  Parts path;
  std::string value;  // kFailSet: the value's name; "" with any_value
  // Set when the fail-set target has no '|', so every value set on that key fails.
  bool any_value = false;
};

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Rules are separated by ';', each "action target" with target "HKCU\Some\Key", and for fail-set
// optionally "|Value". `number` counts empty entries too, so in "a;;b" an error in b names rule 3,
// its position in the text.
bool ParseFaults(std::string_view rules, std::vector<Fault>* faults, std::string* error) {
  faults->clear();
  std::size_t number = 0;
  while (!rules.empty()) {
    std::size_t end = rules.find(';');
    std::string_view entry = Trim(rules.substr(0, end));
    rules = end == std::string_view::npos ? std::string_view() : rules.substr(end + 1);
    ++number;
    if (entry.empty()) continue;
    auto fail = [&](const std::string& why) {
      if (error) *error = "registry fault " + std::to_string(number) + " '" + std::string(entry) + "': " + why;
      return false;
    };
    std::size_t blank = entry.find_first_of(" \t");
    std::string_view action = entry.substr(0, blank);
    // A missing target becomes "", which no hive name matches, so the rule is refused.
    std::string_view target = blank == std::string_view::npos ? std::string_view() : Trim(entry.substr(blank));
    Fault fault{};
    if (action == "deny-open") fault.kind = FaultKind::kDenyOpen;
    else if (action == "deny-write") fault.kind = FaultKind::kDenyWrite;
    else if (action == "fail-set") fault.kind = FaultKind::kFailSet;
    else return fail("unknown action (deny-open, deny-write or fail-set)");
    // The value splits off at the first '|' before the path is parsed, so a value name may hold
    // backslashes while the key path may not hold '|'.
    if (fault.kind == FaultKind::kFailSet) {
      std::size_t bar = target.find('|');
      if (bar == std::string_view::npos) fault.any_value = true;
      else fault.value = std::string(target.substr(bar + 1)), target = target.substr(0, bar);
    }
    std::size_t slash = target.find('\\');
    // Without a backslash the whole target is the hive name and the path stays empty, so the rule
    // covers the whole hive.
    HKEY hive = emberbox::platform::HiveFromName(target.substr(0, slash));
    if (!hive) return fail("expected a key that starts with HKCR, HKCU or HKLM");
    fault.hive = HiveId(hive);
    if (slash != std::string_view::npos && ParsePath(target.substr(slash + 1), &fault.path) != ERROR_SUCCESS) {
      return fail("malformed key path");
    }
    faults->push_back(std::move(fault));
  }
  return true;
}

// Read from the environment at every check, so SetRegistryFaults acts at the next call; a variable
// that does not parse counts as no rules at all.
std::vector<Fault> CurrentFaults() {
  std::vector<Fault> faults;
  const char* rules = std::getenv("EMBERBOX_REGISTRY_FAULTS");
  if (rules && !ParseFaults(rules, &faults, nullptr)) faults.clear();
  return faults;
}

// A rule covers its own key and every key below it, matched by whole components ignoring case:
// HKCU\Software covers hkcu\software\x, not HKCU\Soft.
bool Covers(const Fault& fault, std::int64_t hive, const Parts& path) {
  if (fault.hive != hive || fault.path.size() > path.size()) return false;
  for (std::size_t i = 0; i < fault.path.size(); ++i) {
    if (!EqualNoCase(fault.path[i], path[i])) return false;
  }
  return true;
}

// Generic bits become key rights (read and execute both give KEY_READ); WOW64 and SYNCHRONIZE are
// dropped and MAXIMUM_ALLOWED is kept for Grant.
REGSAM MapGeneric(REGSAM desired) {
  REGSAM rights = desired & ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll | KEY_WOW64_32KEY |
                              KEY_WOW64_64KEY | SYNCHRONIZE);
  if (desired & (kGenericRead | kGenericExecute)) rights |= KEY_READ;
  if (desired & kGenericWrite) rights |= KEY_WRITE;
  if (desired & kGenericAll) rights |= KEY_ALL_ACCESS;
  return rights;
}

// The rights a caller gets on the key `path` of `hive` when asking for `desired`; ERROR_ACCESS_DENIED
// when a rule withholds one of them.
LONG Grant(std::int64_t hive, const Parts& path, bool null_dacl, REGSAM desired, REGSAM* granted) {
  REGSAM wanted = MapGeneric(desired);
  bool maximum = (wanted & MAXIMUM_ALLOWED) != 0;
  wanted &= ~MAXIMUM_ALLOWED;
  // MAXIMUM_ALLOWED asks for everything; rules then trim what is withheld instead of refusing.
  if (maximum) wanted |= KEY_ALL_ACCESS;
  // A key whose stored DACL is the null DACL ignores every rule.
  if (!null_dacl) {
    for (const Fault& fault : CurrentFaults()) {
      // fail-set rules do not affect opening; SetFails checks them at set time.
      if (fault.kind == FaultKind::kFailSet || !Covers(fault, hive, path)) continue;
      if (fault.kind == FaultKind::kDenyOpen) return ERROR_ACCESS_DENIED;
      // Example: under a deny-write rule, RegOpenKeyA (MAXIMUM_ALLOWED) gets KEY_ALL_ACCESS minus
      // kWriteRights, while asking for KEY_WRITE is refused.
      if (wanted & kWriteRights) {
        if (!maximum) return ERROR_ACCESS_DENIED;
        wanted &= ~kWriteRights;
      }
    }
  }
  *granted = wanted;
  return ERROR_SUCCESS;
}

bool SetFails(std::int64_t hive, const Parts& path, std::string_view name) {
  for (const Fault& fault : CurrentFaults()) {
    // Unlike the other rules, fail-set matches only its exact key: equal sizes turn Covers' prefix
    // test into equality.
    if (fault.kind != FaultKind::kFailSet || fault.hive != hive || fault.path.size() != path.size()) continue;
    if (!Covers(fault, hive, path)) continue;
    if (fault.any_value || EqualNoCase(fault.value, name)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------
// The database.

struct SqliteError {
  // Thrown by Statement and Exec; Database::Run turns it into a Win32 code.
  int code;
};

LONG Win32FromSqlite(int code) {
  // Extended result codes are masked to their primary code.
  switch (code & 0xFF) {
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_LOCK_VIOLATION;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_SCHEMA:
    case SQLITE_MISMATCH:
    case SQLITE_CONSTRAINT: return ERROR_BADDB;
    default: return ERROR_REGISTRY_IO_FAILED;
  }
}

// Owns one prepared statement; every SQLite failure is thrown, so bodies run in Database::Run need
// not check codes.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
    if (rc != SQLITE_OK) throw SqliteError{rc};
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(statement_, index, value));
    return *this;
  }
  Statement& Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end right after Bind.
    Check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& BindBlob(int index, const void* data, std::size_t size) {
    // A zero-length blob must still be a blob, not NULL.
    Check(sqlite3_bind_blob(statement_, index, size ? data : "", static_cast<int>(size), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& BindNull(int index) {
    Check(sqlite3_bind_null(statement_, index));
    return *this;
  }

  // Lets one prepared statement be reused for many rows (Walk, the insert loop of
  // RegCreateKeyExA); bindings are cleared so no earlier value carries over.
  void Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }

  // True with a row, false when done.
  bool Step() {
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Any other result, a busy timeout included, is thrown.
    throw SqliteError{rc};
  }

  // A NULL column reads as 0.
  std::int64_t Int(int column) { return sqlite3_column_int64(statement_, column); }
  bool IsNull(int column) { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
  std::string Text(int column) {
    const auto* text = sqlite3_column_text(statement_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(statement_, column)) : "";
  }
  std::string Blob(int column) {
    const void* data = sqlite3_column_blob(statement_, column);
    int size = sqlite3_column_bytes(statement_, column);
    // SQLite gives a null pointer for an empty blob, so an empty blob and NULL both read as "";
    // callers that must tell them apart ask IsNull first.
    return data ? std::string(static_cast<const char*>(data), size) : std::string();
  }

 private:
  static void Check(int rc) {
    if (rc != SQLITE_OK) throw SqliteError{rc};
  }
  sqlite3_stmt* statement_ = nullptr;
};

// Runs every statement in `sql`, as kSchema needs.
void Exec(sqlite3* db, const char* sql) {
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw SqliteError{rc};
}

// The busy timeout also bounds the set-up retries in Connect, made every 5 ms.
constexpr int kBusyTimeoutMs = 10000;
constexpr int kSetUpRetryMs = 5;

// NOCASE on the names makes UNIQUE and every "name = ?" ignore case, so "Run" and "RUN" are one
// key or value. AUTOINCREMENT keeps deleted ids from coming back, so a handle to a deleted key
// gets ERROR_KEY_DELETED instead of naming a newer key. INSERT OR IGNORE lets every connection run
// this again without effect.
constexpr const char* kSchema = R"sql(
  CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER NOT NULL,
    name TEXT NOT NULL COLLATE NOCASE,
    written INTEGER NOT NULL DEFAULT 0,
    security BLOB,
    UNIQUE(parent, name));
  CREATE TABLE IF NOT EXISTS vals(
    key INTEGER NOT NULL,
    name TEXT NOT NULL COLLATE NOCASE,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, name));
  INSERT OR IGNORE INTO keys(id, parent, name) VALUES
    (1, 0, 'HKEY_CLASSES_ROOT'), (2, 0, 'HKEY_CURRENT_USER'), (3, 0, 'HKEY_LOCAL_MACHINE');
)sql";

// One connection per process to the machine's database, opened again when the machine (or the file
// behind its name) changes. It is closed before a fork: a connection must never be used in a child,
// and one that merely lives on in a child's memory would confuse SQLite's locks in that child.
class Database {
 public:
  // One instance per process; the constructor registers the fork handlers.
  static Database& Get() {
    static Database* database = new Database;  // never destroyed: keys may be closed during exit
    return *database;
  }

  // What a transaction does: only read, or also write (it then begins IMMEDIATE).
  enum class Transaction { kRead, kWrite };

  // Runs `body(db)` in a transaction of that kind. The body returns a Win32 result;
  // anything but ERROR_SUCCESS rolls back. SQLite failures become Win32 codes. When this call opened
  // the machine's database, the user's shell folders are named in it afterwards (shell_folders.h), as
  // the shell keeps them in every user's registry.
  template <typename Body>
  LONG Run(Transaction kind, Body&& body) {
    // EnsureShellFolders runs after RunConnected has released the mutex, so it can write to the
    // registry through Run itself.
    bool opened = false;
    LONG result = RunConnected(kind, body, &opened);
    if (opened) emberbox::platform::EnsureShellFolders();
    return result;
  }

 private:
  template <typename Body>
  LONG RunConnected(Transaction kind, Body& body, bool* opened) {
    // One mutex serialises every transaction of the process on the one shared connection.
    std::lock_guard lock(mutex_);
    LONG result = Connect(opened);
    if (result != ERROR_SUCCESS) return result;
    bool open = false;
    try {
      // A write takes SQLite's write lock at BEGIN, so it waits there rather than failing with
      // SQLITE_BUSY in the middle of its body.
      Exec(db_, kind == Transaction::kWrite ? "BEGIN IMMEDIATE" : "BEGIN");
      open = true;
      result = body(db_);
      if (result == ERROR_SUCCESS) {
        Exec(db_, "COMMIT");
        return ERROR_SUCCESS;
      }
    } catch (const SqliteError& e) {
      Log(e.code);
      result = Win32FromSqlite(e.code);
    } catch (const std::bad_alloc&) {
      result = ERROR_NOT_ENOUGH_MEMORY;
    }
    // Any result but success rolls back, a body's own Win32 error included, so keys inserted
    // before a refused Grant in RegCreateKeyExA are undone.
    if (open) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return result;
  }

  Database() {
    // Before fork the mutex is taken, so no transaction is half done, and the connection is
    // closed; parent and child then each unlock their copy.
    pthread_atfork([] { Get().BeforeFork(); }, [] { Get().mutex_.unlock(); }, [] { Get().mutex_.unlock(); });
  }

  void BeforeFork() {
    mutex_.lock();
    Close();
  }

  void Close() {
    // Only the process that opened the connection closes it.
    if (db_ && pid_ == getpid()) sqlite3_close_v2(db_);
    db_ = nullptr;  // a connection from a parent process is left alone
  }

  void Log(int code) {
#ifndef NDEBUG
    std::fprintf(stderr, "registry: %s (%s)\n", sqlite3_errstr(code), db_ ? sqlite3_errmsg(db_) : "no database");
#else
    (void)code;
#endif
  }

  // Connects to the machine's database unless already connected; *opened tells that it connected now.
  LONG Connect(bool* opened) {
    // The path is found again at every call, so a change of machine leads to a new connection.
    std::string path = emberbox::platform::MachinePath("registry.db");
    struct stat st {};
    bool exists = stat(path.c_str(), &st) == 0;
    // The connection is reused only in the same process, for the same path, and while the file
    // there has the same device and inode; a file deleted or replaced under that name gets a fresh
    // connection.
    if (db_ && pid_ == getpid() && path == path_ && exists && st.st_dev == dev_ && st.st_ino == ino_) {
      return ERROR_SUCCESS;
    }
    Close();
    // The folder must exist before SQLite can create the file in it.
    if (!emberbox::platform::EnsureMachineHome(nullptr)) return ERROR_REGISTRY_IO_FAILED;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      Log(rc);
      sqlite3_close_v2(db);
      // sqlite3_open_v2 can return a handle even on failure, so it is closed either way.
      return rc == SQLITE_CANTOPEN ? ERROR_REGISTRY_IO_FAILED : Win32FromSqlite(rc);
    }
    // Switching a new database to WAL can answer SQLITE_BUSY at once, without waiting, while another
    // process is making or switching it: the set-up is tried again for as long as the busy timeout.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // `waited` counts only the 5 ms sleeps between attempts.
    for (int waited = 0;; waited += kSetUpRetryMs) {
      try {
        Exec(db, "PRAGMA journal_mode=WAL");
        Exec(db, "PRAGMA synchronous=FULL");
        Exec(db, "BEGIN IMMEDIATE");
        try {
          Exec(db, kSchema);
          Exec(db, "COMMIT");
        } catch (const SqliteError&) {
          sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
          throw;
        }
        break;
      } catch (const SqliteError& e) {
        bool busy = (e.code & 0xFF) == SQLITE_BUSY || (e.code & 0xFF) == SQLITE_LOCKED;
        if (busy && waited < kBusyTimeoutMs) {
          usleep(kSetUpRetryMs * 1000);
          continue;
        }
        Log(e.code);
        sqlite3_close_v2(db);
        return Win32FromSqlite(e.code);
      }
    }
    // Stat again: the first stat fails when SQLite has only now created the file, and the identity
    // saved must be that of the file in use.
    if (stat(path.c_str(), &st) != 0) {
      sqlite3_close_v2(db);
      return ERROR_REGISTRY_IO_FAILED;
    }
    db_ = db;
    *opened = true;
    pid_ = getpid();
    path_ = path;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    return ERROR_SUCCESS;
  }

  // pid_, path_, dev_ and ino_ describe db_ for Connect's reuse test.
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  pid_t pid_ = 0;
  std::string path_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

// ---------------------------------------------------------------------------------------------------
// Keys in the database.

struct KeyRow {
  // `null_dacl` exempts the key from every fault rule in Grant.
  std::int64_t id = 0;
  bool null_dacl = false;
};

// A blob of the control byte alone, with DACL_PRESENT, is the null DACL; one with ACL bytes after
// it, or a NULL column, is not.
bool HasNullDacl(const std::string& security) {
  return security.size() == kSecurityHeader && (static_cast<BYTE>(security[0]) & SE_DACL_PRESENT);
}

// False when the row is gone, which callers report as ERROR_KEY_DELETED.
bool LoadKey(sqlite3* db, std::int64_t id, KeyRow* row) {
  Statement select(db, "SELECT security FROM keys WHERE id = ?");
  if (!select.Bind(1, id).Step()) return false;
  row->id = id;
  row->null_dacl = !select.IsNull(0) && HasNullDacl(select.Blob(0));
  return true;
}

// Follows `parts` from `start`; `found` receives the keys that exist, in order, and `names` their
// stored names.
void Walk(sqlite3* db, std::int64_t start, const Parts& parts, std::vector<KeyRow>* found, Parts* names) {
  // One statement for all components; NOCASE matches any spelling while `names` gets the stored
  // one, so handle paths hold the names as stored.
  Statement step(db, "SELECT id, name, security FROM keys WHERE parent = ? AND name = ?");
  std::int64_t parent = start;
  for (const std::string& part : parts) {
    step.Reset();
    // Stops at the first missing component, so found.size() < parts.size() means "missing" and
    // found.back() is the deepest key that exists.
    if (!step.Bind(1, parent).Bind(2, part).Step()) return;
    KeyRow row{step.Int(0), !step.IsNull(2) && HasNullDacl(step.Blob(2))};
    found->push_back(row);
    names->push_back(step.Text(1));
    parent = row.id;
  }
}

// Sets the key's last-write time, reported by RegEnumKeyExA; each change to its values or subkeys
// calls it.
void Touch(sqlite3* db, std::int64_t id) {
  Statement update(db, "UPDATE keys SET written = ? WHERE id = ?");
  update.Bind(1, NowFileTime()).Bind(2, id).Step();
}

// ---------------------------------------------------------------------------------------------------
// Handles.

class KeyObject : public HandleObject {
 public:
  // State of one open handle: its hive, key row, path below the hive (for rule matching) and the
  // rights fixed when it was opened.
  KeyObject(std::int64_t hive, std::int64_t id, Parts path, REGSAM granted)
      : hive(hive), id(id), path(std::move(path)), granted(granted) {}
  std::int64_t hive;
  std::int64_t id;
  Parts path;
  REGSAM granted;
};

// What a handle stands for: a hive or an open key.
struct Base {
  std::int64_t hive = 0;
  std::int64_t id = 0;
  Parts path;
  REGSAM granted = 0;
  // A hive carries no rights of its own: CheckKey works them out from the rules at each call.
  bool is_hive = false;
};

bool ResolveBase(HKEY key, Base* base) {
  // Hive HKEYs are predefined constants and are recognised before any handle lookup; their key id
  // is the hive id.
  if (std::int64_t hive = HiveId(key)) {
    *base = Base{hive, hive, {}, 0, true};
    return true;
  }
  auto* object = emberbox::platform::LookupHandle<KeyObject>(reinterpret_cast<HANDLE>(key));
  // Every caller reports this as ERROR_INVALID_HANDLE.
  if (!object) return false;
  *base = Base{object->hive, object->id, object->path, object->granted, false};
  return true;
}

// Checks that the handle's key still exists and that the handle carries `needed`. A hive's rights
// are those the rules leave at the time of the call.
LONG CheckKey(sqlite3* db, const Base& base, REGSAM needed) {
  KeyRow row;
  if (!LoadKey(db, base.id, &row)) return ERROR_KEY_DELETED;
  REGSAM granted = base.granted;
  // A hive's path is empty, so only rules on the whole hive apply; with MAXIMUM_ALLOWED, Grant
  // fails only for deny-open.
  if (base.is_hive && Grant(base.hive, base.path, row.null_dacl, MAXIMUM_ALLOWED, &granted) != ERROR_SUCCESS) {
    return ERROR_ACCESS_DENIED;
  }
  // Every needed bit must have been granted.
  return (granted & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

HKEY NewHandle(std::int64_t hive, std::int64_t id, Parts path, REGSAM granted) {
  auto object = std::make_unique<KeyObject>(hive, id, std::move(path), granted);
  // The handle owns the KeyObject until RegCloseKey.
  return reinterpret_cast<HKEY>(emberbox::platform::RegisterHandle(std::move(object)));
}

Parts Join(const Parts& a, const Parts& b) {
  Parts all = a;
  all.insert(all.end(), b.begin(), b.end());
  return all;
}

std::string ValueName(LPCSTR name) { return name ? std::string(name) : std::string(); }

// Copies `data` into a caller's buffer with RegQueryValueExA's rules.
LONG CopyData(const std::string& data, LPBYTE out, LPDWORD size) {
  // A null `out` with a size asks for the size only: needed is reported with ERROR_SUCCESS.
  // Example: a 10-byte value and *size 4 give *size 10 and ERROR_MORE_DATA, with nothing copied.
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
  // Example: "Run" needs *size of at least 4 and leaves *size at 3; on ERROR_MORE_DATA *size is
  // left unchanged, unlike CopyData.
  if (!out || !size) return ERROR_INVALID_PARAMETER;
  if (*size < name.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(out, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

LONG OpenKey(HKEY key, LPCSTR sub_key, REGSAM desired, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Base base;
  if (!ResolveBase(key, &base)) return ERROR_INVALID_HANDLE;
  Parts parts;
  // A null or empty sub_key gives no parts, so the result is a new handle to the same key.
  if (LONG error = ParsePath(sub_key ? sub_key : "", &parts); error != ERROR_SUCCESS) return error;
  std::int64_t id = 0;
  Parts names;
  REGSAM granted = 0;
  LONG error = Database::Get().Run(Database::Transaction::kRead, [&](sqlite3* db) -> LONG {
    KeyRow start;
    // The starting key must still exist, or opening "" from a deleted key's handle would succeed.
    if (!LoadKey(db, base.id, &start)) return ERROR_KEY_DELETED;
    std::vector<KeyRow> found;
    Walk(db, base.id, parts, &found, &names);
    if (found.size() < parts.size()) return ERROR_FILE_NOT_FOUND;
    KeyRow target = found.empty() ? start : found.back();
    id = target.id;
    // Rights are worked out on the stored names joined to the handle's path, so rules match
    // whatever spelling the caller used.
    return Grant(base.hive, Join(base.path, names), target.null_dacl, desired, &granted);
  });
  if (error != ERROR_SUCCESS) return error;
  *result = NewHandle(base.hive, id, Join(base.path, names), granted);
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR key_class, DWORD options, REGSAM desired,
                        const void* security_attributes, PHKEY result, LPDWORD disposition) {
  (void)reserved, (void)key_class, (void)security_attributes;
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  // Only non-volatile keys exist here; any other option is refused.
  if (options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
  Base base;
  if (!ResolveBase(key, &base)) return ERROR_INVALID_HANDLE;
  Parts parts;
  if (LONG error = ParsePath(sub_key ? sub_key : "", &parts); error != ERROR_SUCCESS) return error;
  std::int64_t id = 0;
  Parts names;
  REGSAM granted = 0;
  bool created = false;
  try {
    LONG error = Database::Get().Run(Database::Transaction::kWrite, [&](sqlite3* db) -> LONG {
      // Cleared at the start of the body so the outputs hold only this run's keys.
      names.clear();
      created = false;
      KeyRow start;
      if (!LoadKey(db, base.id, &start)) return ERROR_KEY_DELETED;
      std::vector<KeyRow> found;
      Walk(db, base.id, parts, &found, &names);
      if (found.size() < parts.size()) {
        // Creating needs the right to create subkeys on the deepest key that exists.
        KeyRow parent = found.empty() ? start : found.back();
        Parts parent_path = Join(base.path, names);
        REGSAM parent_rights = 0;
        if (Grant(base.hive, parent_path, parent.null_dacl, KEY_CREATE_SUB_KEY, &parent_rights) != ERROR_SUCCESS) {
          return ERROR_ACCESS_DENIED;
        }
        if (found.empty() && !base.is_hive && !(base.granted & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        if (WriteFault()) return ERROR_REGISTRY_IO_FAILED;
        std::int64_t now = NowFileTime();
        Statement add(db, "INSERT INTO keys(parent, name, written) VALUES (?, ?, ?)");
        // Each missing component becomes a key stored under the caller's spelling, all with the
        // same time, and its parent's write time is updated.
        for (std::size_t i = found.size(); i < parts.size(); ++i) {
          add.Reset();
          add.Bind(1, parent.id).Bind(2, parts[i]).Bind(3, now).Step();
          Touch(db, parent.id);
          // A new key has no recorded security, so it is never a null DACL.
          parent = KeyRow{sqlite3_last_insert_rowid(db), false};
          found.push_back(parent);
          names.push_back(parts[i]);
        }
        created = true;
      }
      KeyRow target = found.empty() ? start : found.back();
      id = target.id;
      // Rights on the final key; a refusal here rolls back the keys just inserted.
      return Grant(base.hive, Join(base.path, names), target.null_dacl, desired, &granted);
    });
    if (error != ERROR_SUCCESS) return error;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  *result = NewHandle(base.hive, id, Join(base.path, names), granted);
  // Disposition is written only after success.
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
  // MAXIMUM_ALLOWED, so a deny-write rule gives a read-only handle instead of a failure.
  return RegOpenKeyExA(key, sub_key, 0, MAXIMUM_ALLOWED, result);
}

LSTATUS RegCloseKey(HKEY key) {
  // Hive handles are never registered, so closing one succeeds without doing anything.
  if (HiveId(key)) return ERROR_SUCCESS;
  return emberbox::platform::CloseHandleOf<KeyObject>(reinterpret_cast<HANDLE>(key)) ? ERROR_SUCCESS
                                                                                       : ERROR_INVALID_HANDLE;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  (void)reserved;
  // Null data is allowed only with size 0, which stores an empty blob.
  if (!data && size) return ERROR_NOACCESS;
  Base base;
  if (!ResolveBase(key, &base)) return ERROR_INVALID_HANDLE;
  try {
    std::string value_name = ValueName(name);
    return Database::Get().Run(Database::Transaction::kWrite, [&](sqlite3* db) -> LONG {
      if (LONG error = CheckKey(db, base, KEY_SET_VALUE); error != ERROR_SUCCESS) return error;
      // fail-set rules are matched on the handle's own key path, after the right to set values has
      // been checked.
      if (SetFails(base.hive, base.path, value_name)) return ERROR_ACCESS_DENIED;
      if (WriteFault()) return ERROR_REGISTRY_IO_FAILED;
      // UNIQUE(key, name) turns a second set of the same name, in any case, into an update of type
      // and data; the row keeps its rowid.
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
  // Data without a size has nowhere to report the length.
  if (data && !size) return ERROR_INVALID_PARAMETER;
  Base base;
  if (!ResolveBase(key, &base)) return ERROR_INVALID_HANDLE;
  try {
    std::string value_name = ValueName(name);
    std::string bytes;
    DWORD value_type = REG_NONE;
    LONG error = Database::Get().Run(Database::Transaction::kRead, [&](sqlite3* db) -> LONG {
      if (LONG error = CheckKey(db, base, KEY_QUERY_VALUE); error != ERROR_SUCCESS) return error;
      Statement select(db, "SELECT type, data FROM vals WHERE key = ? AND name = ?");
      // NOCASE lets any spelling find the value; a missing value is ERROR_FILE_NOT_FOUND.
      if (!select.Bind(1, base.id).Bind(2, value_name).Step()) return ERROR_FILE_NOT_FOUND;
      value_type = static_cast<DWORD>(select.Int(0));
      bytes = select.Blob(1);
      return ERROR_SUCCESS;
    });
    if (error != ERROR_SUCCESS) return error;
    // The type is written even when the buffer then turns out too small.
    if (type) *type = value_type;
    return CopyData(bytes, data, size);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) {
  Base base;
  if (!ResolveBase(key, &base)) return ERROR_INVALID_HANDLE;
  try {
    std::string value_name = ValueName(name);
    return Database::Get().Run(Database::Transaction::kWrite, [&](sqlite3* db) -> LONG {
      if (LONG error = CheckKey(db, base, KEY_SET_VALUE); error != ERROR_SUCCESS) return error;
      if (WriteFault()) return ERROR_REGISTRY_IO_FAILED;
      Statement remove(db, "DELETE FROM vals WHERE key = ? AND name = ?");
      remove.Bind(1, base.id).Bind(2, value_name).Step();
      // sqlite3_changes counts the rows of the DELETE just run, so 0 means no such value.
      if (sqlite3_changes(db) == 0) return ERROR_FILE_NOT_FOUND;
      Touch(db, base.id);
      return ERROR_SUCCESS;
    });
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR sub_key) {
  // Unlike opening, a null sub_key is refused; "" names the handle's own key.
  if (!sub_key) return ERROR_INVALID_PARAMETER;
  Base base;
  if (!ResolveBase(key, &base)) return ERROR_INVALID_HANDLE;
  Parts parts;
  if (LONG error = ParsePath(sub_key, &parts); error != ERROR_SUCCESS) return error;
  // A hive's root can never be deleted.
  if (base.is_hive && parts.empty()) return ERROR_ACCESS_DENIED;
  try {
    return Database::Get().Run(Database::Transaction::kWrite, [&](sqlite3* db) -> LONG {
      KeyRow start;
      if (!LoadKey(db, base.id, &start)) return ERROR_KEY_DELETED;
      std::vector<KeyRow> found;
      Parts names;
      Walk(db, base.id, parts, &found, &names);
      if (found.size() < parts.size()) return ERROR_FILE_NOT_FOUND;
      KeyRow target = found.empty() ? start : found.back();
      // Deleting the handle's own key needs DELETE on the handle; a key below it needs the rules
      // to allow DELETE, which deny-write withholds.
      if (found.empty()) {
        if (!(base.granted & DELETE)) return ERROR_ACCESS_DENIED;
      } else {
        REGSAM granted = 0;
        if (Grant(base.hive, Join(base.path, names), target.null_dacl, DELETE, &granted) != ERROR_SUCCESS) {
          return ERROR_ACCESS_DENIED;
        }
      }
      Statement children(db, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
      // A key that still has subkeys is refused.
      if (children.Bind(1, target.id).Step()) return ERROR_ACCESS_DENIED;
      if (WriteFault()) return ERROR_REGISTRY_IO_FAILED;
      Statement values(db, "DELETE FROM vals WHERE key = ?");
      values.Bind(1, target.id).Step();
      // The parent is read before the row goes, so its write time can be updated afterwards.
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
  Base base;
  if (!ResolveBase(key, &base)) return ERROR_INVALID_HANDLE;
  try {
    std::string found;
    std::int64_t written = 0;
    LONG error = Database::Get().Run(Database::Transaction::kRead, [&](sqlite3* db) -> LONG {
      if (LONG error = CheckKey(db, base, KEY_ENUMERATE_SUB_KEYS); error != ERROR_SUCCESS) return error;
      // Order is by name under NOCASE, then id, so each index names one key; every call runs the
      // query again, so keys added or deleted between calls shift later indexes.
      Statement select(db, "SELECT name, written FROM keys WHERE parent = ? ORDER BY name, id LIMIT 1 OFFSET ?");
      if (!select.Bind(1, base.id).Bind(2, static_cast<std::int64_t>(index)).Step()) return ERROR_NO_MORE_ITEMS;
      found = select.Text(0);
      written = select.Int(1);
      return ERROR_SUCCESS;
    });
    if (error != ERROR_SUCCESS) return error;
    if (LONG copied = CopyName(found, name, name_size); copied != ERROR_SUCCESS) return copied;
    // Classes are not stored, so the class is always empty.
    if (key_class && class_size && *class_size > 0) key_class[0] = '\0';
    if (class_size) *class_size = 0;
    if (last_write_time) {
      // The 64-bit FILETIME is split into its low and high 32 bits.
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
  Base base;
  if (!ResolveBase(key, &base)) return ERROR_INVALID_HANDLE;
  try {
    std::string found, bytes;
    DWORD value_type = REG_NONE;
    LONG error = Database::Get().Run(Database::Transaction::kRead, [&](sqlite3* db) -> LONG {
      if (LONG error = CheckKey(db, base, KEY_QUERY_VALUE); error != ERROR_SUCCESS) return error;
      // rowid follows insertion, and updating a value keeps its rowid, so a value keeps its place
      // after being set again.
      Statement select(db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY rowid LIMIT 1 OFFSET ?");
      if (!select.Bind(1, base.id).Bind(2, static_cast<std::int64_t>(index)).Step()) return ERROR_NO_MORE_ITEMS;
      found = select.Text(0);
      value_type = static_cast<DWORD>(select.Int(1));
      bytes = select.Blob(2);
      return ERROR_SUCCESS;
    });
    if (error != ERROR_SUCCESS) return error;
    // The name is copied first; if its buffer is too small, the data is not reported.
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
  // An ACL that claims less than its own header is refused.
  if (dacl && dacl->AclSize < sizeof(ACL)) return ERROR_INVALID_PARAMETER;
  Base base;
  if (!ResolveBase(key, &base)) return ERROR_INVALID_HANDLE;
  try {
    std::string stored;
    // A present DACL is stored as a control byte (present, plus defaulted if so) followed by the
    // ACL bytes; a present null DACL stores that byte alone, which frees the key from fault rules.
    // An absent DACL stores NULL.
    if (present) {
      stored.push_back(static_cast<char>(SE_DACL_PRESENT | (defaulted ? SE_DACL_DEFAULTED : 0)));
      if (dacl) stored.append(reinterpret_cast<const char*>(dacl), dacl->AclSize);
    }
    return Database::Get().Run(Database::Transaction::kWrite, [&](sqlite3* db) -> LONG {
      // WRITE_DAC is among kWriteRights, so a deny-write rule withholds it.
      if (LONG error = CheckKey(db, base, WRITE_DAC); error != ERROR_SUCCESS) return error;
      if (WriteFault()) return ERROR_REGISTRY_IO_FAILED;
      Statement update(db, "UPDATE keys SET security = ? WHERE id = ?");
      if (present) update.BindBlob(1, stored.data(), stored.size());
      else update.BindNull(1);
      // Security changes do not update the key's write time.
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
  Base base;
  if (!ResolveBase(key, &base)) return ERROR_INVALID_HANDLE;
  try {
    std::string stored;
    bool recorded = false;
    LONG error = Database::Get().Run(Database::Transaction::kRead, [&](sqlite3* db) -> LONG {
      if (LONG error = CheckKey(db, base, READ_CONTROL); error != ERROR_SUCCESS) return error;
      Statement select(db, "SELECT security FROM keys WHERE id = ?");
      // CheckKey has just found the row in the same transaction, so the step yields it.
      select.Bind(1, base.id).Step();
      recorded = !select.IsNull(0);
      stored = select.Blob(0);
      return ERROR_SUCCESS;
    });
    if (error != ERROR_SUCCESS) return error;
    // A self-relative descriptor: the header, then the ACL right after it; owner and group are
    // left empty.
    SECURITY_DESCRIPTOR_RELATIVE header{};
    header.Revision = SECURITY_DESCRIPTOR_REVISION;
    header.Control = SE_SELF_RELATIVE;
    std::string acl;
    if ((information & DACL_SECURITY_INFORMATION) && recorded && !stored.empty()) {
      header.Control |= static_cast<BYTE>(stored[0]);
      acl = stored.substr(kSecurityHeader);
      // Dacl gets the offset only when ACL bytes follow, so a null DACL keeps offset 0 with
      // DACL_PRESENT set.
      if (!acl.empty()) header.Dacl = sizeof header;
    }
    DWORD needed = static_cast<DWORD>(sizeof header + acl.size());
    // A null buffer or one too small reports the size: with no DACL, needed is sizeof header
    // alone.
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
  // Registry codes get their own text; every other code goes to Win32ErrorMessage.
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
    // Full or short names, ignoring case: "hkcu" and "HKEY_CURRENT_USER" give the same hive.
    if (EqualNoCase(name, entry.long_name) || EqualNoCase(name, entry.short_name)) return entry.hive;
  }
  return nullptr;
}

const char* HiveName(HKEY hive) {
  switch (HiveId(hive)) {
    case kHiveClassesRoot: return "HKEY_CLASSES_ROOT";
    case kHiveCurrentUser: return "HKEY_CURRENT_USER";
    case kHiveLocalMachine: return "HKEY_LOCAL_MACHINE";
    default: return "";
  }
}

bool SetRegistryFaults(std::string_view rules, std::string* error) {
  std::vector<Fault> faults;
  // Rules are checked before the variable is touched, so a bad set leaves the rules in force
  // unchanged; "" removes them all.
  if (!ParseFaults(rules, &faults, error)) return false;
  if (rules.empty()) unsetenv("EMBERBOX_REGISTRY_FAULTS");
  else setenv("EMBERBOX_REGISTRY_FAULTS", std::string(rules).c_str(), 1);
  return true;
}

}  // namespace emberbox::platform

std::string emberbox::platform::ReadStringValue(HKEY root, const std::string& key, const char* name) {
  HKEY handle;
  // KEY_QUERY_VALUE alone, so a deny-write rule does not stop the read.
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return "";
  DWORD type = 0, size = 0;
  std::string value;
  // The first query has no buffer and only learns the type and size; other types give "".
  if (RegQueryValueExA(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    value.resize(size);
    // A failure of the second query, e.g. a value grown between the two calls, leaves an empty
    // string.
    if (RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS) {
      size = 0;
    }
    // Cuts at the first NUL or at the size returned: "abc\0" with size 4 gives "abc".
    value.resize(strnlen(value.c_str(), size));
  }
  // The handle is closed on every path that opened it.
  RegCloseKey(handle);
  return value;
}
