// Inside the platform: the registry's SQLite layer. One connection per process to the machine's
// database (registry.db), the statements the registry's calls run on it, and the transaction that each
// call runs in.
//
// Inside a transaction's body SQLite's failures are thrown as SqliteError; RunTransaction turns them
// into Win32 codes, so no SQLite code reaches a registry call's caller. The tables: keys(id, parent,
// name, written, security), with the three hives as the rows 1 to 3 under parent 0, and vals(key, name,
// type, data); names compare ignoring ASCII case.
//
// Thread-safe: the transactions of a process run one at a time on its one connection. A forked child
// never uses its parent's connection: it connects anew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/windef.h"

struct sqlite3;
struct sqlite3_stmt;

namespace emberbox::platform::registry {

// A failed SQLite call, with SQLite's result code.
struct SqliteError {
  int code;
};

// One prepared statement. Every call throws SqliteError when SQLite fails.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, std::string_view text);
  // A zero-length blob is still a blob, not NULL.
  Statement& BindBlob(int index, const void* data, std::size_t size);
  Statement& BindNull(int index);

  // Makes the statement ready to run again, with no values bound.
  void Reset();

  // True with a row, false when done.
  bool Step();

  std::int64_t Int(int column);
  bool IsNull(int column);
  std::string Text(int column);
  std::string Blob(int column);

 private:
  sqlite3_stmt* statement_ = nullptr;
};

// The id of the row that the last insert on `db` made, and the rows that the last statement changed.
std::int64_t LastInsertId(sqlite3* db);
int ChangedRows(sqlite3* db);

// A transaction's body: called with the connection, returns a Win32 result.
struct TransactionBody {
  void* context;
  LONG (*call)(void* context, sqlite3* db);
};

// Runs `body` in a transaction (IMMEDIATE when it writes) on the machine's database, connecting first
// when this process has no connection to it (also when the machine, or the file behind its name, has
// changed). The body's ERROR_SUCCESS commits; anything else, a SqliteError or std::bad_alloc rolls back
// and is the result (SQLite's codes become Win32 ones). When this call connected, the user's shell
// folders are named in the database afterwards (shell_folders.h), as the shell keeps them in every
// user's registry.
LONG RunTransaction(bool writes, TransactionBody body);

template <typename Body>
LONG RunTransaction(bool writes, Body&& body) {
  using Callable = std::remove_reference_t<Body>;
  return RunTransaction(writes, TransactionBody{&body, [](void* context, sqlite3* db) -> LONG {
                                                  return (*static_cast<Callable*>(context))(db);
                                                }});
}

}  // namespace emberbox::platform::registry
