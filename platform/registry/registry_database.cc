/*
 * Keeps one SQLite connection per process to the machine's registry.db and runs each registry
 * call's body in a transaction on it. RunTransaction asks the Database singleton to Run the body.
 * Run holds the mutex, connects or reconnects through Connect, and opens the transaction; after a
 * rollback it turns a thrown SqliteError or bad_alloc into a Win32 code. Statement wraps one
 * prepared statement and throws SqliteError from each failed SQLite call, which is how failures
 * inside a body reach Run's handlers. Fork handlers close the connection first and hold the mutex
 * across the fork.
 */
#include "platform/registry/registry_database.h"

#include <pthread.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <new>

#include "platform/base/machine.h"
#include "platform/shell/shell_folders.h"

namespace emberbox::platform::registry {

namespace {

// Masks an extended result code down to its primary code, so SQLITE_BUSY_SNAPSHOT maps like
// SQLITE_BUSY. Codes not listed, such as SQLITE_IOERR and SQLITE_CANTOPEN, become
// ERROR_REGISTRY_IO_FAILED.
LONG Win32FromSqlite(int code) {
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

void Check(int rc) {
  if (rc != SQLITE_OK) throw SqliteError{rc};
}

void Exec(sqlite3* db, const char* sql) { Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr)); }

// Used twice: as the connection's busy timeout, and as the bound on Connect's own set-up retries,
// 5 ms apart. That allows at most 2000 retries (waited 0, 5, ..., 9995) before giving up.
constexpr int kBusyTimeoutMs = 10000;
constexpr int kSetUpRetryMs = 5;

// Run on every new connection and harmless to repeat, since IF NOT EXISTS and INSERT OR IGNORE let
// any number of processes run it. With NOCASE columns, UNIQUE rejects a second key or value whose
// name differs only in ASCII case. AUTOINCREMENT keeps a deleted key's id from being handed out
// again, so a handle still holding it cannot reach a later key. The hive rows take ids 1 to 3
// explicitly, matching the kHive constants.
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
  static Database& Get() {
    static Database* database = new Database;  // never destroyed: keys may be closed during exit
    return *database;
  }

  // Runs the body in a transaction; *opened tells that this call connected to the database.
  LONG Run(bool writes, TransactionBody body, bool* opened) {
    // One transaction at a time per process; the mutex also guards db_ and the fields Connect
    // compares.
    std::lock_guard lock(mutex_);
    LONG result = Connect(opened);
    if (result != ERROR_SUCCESS) return result;
    bool open = false;
    try {
      // IMMEDIATE takes the write lock at BEGIN, where the busy timeout lets it wait, rather than
      // when the body first writes.
      Exec(db_, writes ? "BEGIN IMMEDIATE" : "BEGIN");
      open = true;
      result = body.call(body.context, db_);
      // A body's non-success result is returned as it is, after the rollback below, so a refused
      // call's partial writes never persist.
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
    // Rolls back only a transaction that BEGIN actually opened. Its own result is ignored because
    // the result already holds the first error.
    if (open) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return result;
  }

 private:
  Database() {
    // The prepare handler runs BeforeFork, so the fork happens with the mutex held and no
    // connection open; parent and child then each release the mutex. The child finds db_ null and
    // connects anew on its first call.
    pthread_atfork([] { Get().BeforeFork(); }, [] { Get().mutex_.unlock(); }, [] { Get().mutex_.unlock(); });
  }

  void BeforeFork() {
    mutex_.lock();
    Close();
  }

  void Close() {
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
    // Worked out again on each call and compared, along with the file's device and inode, to what
    // the connection was opened on. A file deleted, replaced or renamed away under this name
    // therefore leads to a fresh connection rather than one on the old file.
    std::string path = MachinePath("registry.db");
    struct stat st {};
    bool exists = stat(path.c_str(), &st) == 0;
    if (db_ && pid_ == getpid() && path == path_ && exists && st.st_dev == dev_ && st.st_ino == ino_) {
      return ERROR_SUCCESS;
    }
    Close();
    if (!EnsureMachineHome(nullptr)) return ERROR_REGISTRY_IO_FAILED;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      Log(rc);
      // sqlite3_open_v2 can hand back a connection even when it fails, so it is closed here;
      // closing a null pointer does nothing.
      sqlite3_close_v2(db);
      return rc == SQLITE_CANTOPEN ? ERROR_REGISTRY_IO_FAILED : Win32FromSqlite(rc);
    }
    // Switching a new database to WAL can answer SQLITE_BUSY at once, without waiting, while another
    // process is making or switching it: the set-up is tried again for as long as the busy timeout.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    for (int waited = 0;; waited += kSetUpRetryMs) {
      try {
        Exec(db, "PRAGMA journal_mode=WAL");
        Exec(db, "PRAGMA synchronous=FULL");
        Exec(db, "BEGIN IMMEDIATE");
        // The inner handler ends the set-up transaction before the outer one decides whether to
        // retry, so a retried BEGIN IMMEDIATE does not meet one still open.
        try {
          Exec(db, kSchema);
          Exec(db, "COMMIT");
        } catch (const SqliteError&) {
          sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
          throw;
        }
        break;
      } catch (const SqliteError& e) {
        // SQLITE_LOCKED is retried like SQLITE_BUSY. Any other failure, or running past the
        // timeout, closes the new connection and reports the mapped code; db_ stays null, so the
        // next call tries again.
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
    // Stat again: the file may not have existed before the open, and the device and inode recorded
    // must be those of the file SQLite now has.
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

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  // The process that opened db_; compared with getpid() so that a forked child never reuses or
  // closes it.
  pid_t pid_ = 0;
  std::string path_;
  // Device and inode of registry.db when it was connected; a mismatch in Connect means the name
  // now leads to another file.
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

}  // namespace

Statement::Statement(sqlite3* db, const char* sql) { Check(sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr)); }

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement& Statement::Bind(int index, std::int64_t value) {
  Check(sqlite3_bind_int64(statement_, index, value));
  return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite keep its own copy, so the view only has to live through this
  // call; the explicit size keeps embedded NULs.
  Check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::BindBlob(int index, const void* data, std::size_t size) {
  // A null pointer would bind SQL NULL, so an empty blob passes a non-null pointer with size 0.
  Check(sqlite3_bind_blob(statement_, index, size ? data : "", static_cast<int>(size), SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::BindNull(int index) {
  Check(sqlite3_bind_null(statement_, index));
  return *this;
}

// Both steps are needed: reset rewinds the statement for another Step, and clear_bindings sets
// every parameter back to NULL, so no value from the last run carries over.
void Statement::Reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

// Only SQLITE_ROW and SQLITE_DONE return. Busy, constraint and every other code throw, which
// unwinds to Run's handlers.
bool Statement::Step() {
  int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw SqliteError{rc};
}

std::int64_t Statement::Int(int column) { return sqlite3_column_int64(statement_, column); }

bool Statement::IsNull(int column) { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

std::string Statement::Text(int column) {
  const auto* text = sqlite3_column_text(statement_, column);
  // A NULL column yields an empty string, the same as empty text.
  return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(statement_, column)) : "";
}

std::string Statement::Blob(int column) {
  // A zero-length blob comes back as a null pointer, so it also yields an empty string.
  const void* data = sqlite3_column_blob(statement_, column);
  int size = sqlite3_column_bytes(statement_, column);
  return data ? std::string(static_cast<const char*>(data), size) : std::string();
}

std::int64_t LastInsertId(sqlite3* db) { return sqlite3_last_insert_rowid(db); }

int ChangedRows(sqlite3* db) { return sqlite3_changes(db); }

LONG RunTransaction(bool writes, TransactionBody body) {
  bool opened = false;
  LONG result = Database::Get().Run(writes, body, &opened);
  // Runs only after Run has returned, so the mutex is no longer held. It runs only when this call
  // made the connection, so once per connection rather than once per call.
  if (opened) EnsureShellFolders();
  return result;
}

}  // namespace emberbox::platform::registry
