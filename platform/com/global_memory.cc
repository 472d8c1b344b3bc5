/*
 * Implements Win32 global memory on top of calloc. Each block's bytes, size and lock count live in
 * a record, and one mutex-guarded table maps handles to records. Every call first looks its handle
 * up in the table, so a freed or foreign handle fails with ERROR_INVALID_HANDLE instead of
 * touching memory. GlobalFromBytes is the helper that puts a byte string into a new moveable
 * block.
 */
#include "platform/com/global_memory.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/base/last_error.h"

namespace {

struct FreeBytes {
  void operator()(unsigned char* bytes) const { std::free(bytes); }
};

struct GlobalBlock {
  std::unique_ptr<unsigned char, FreeBytes> bytes;
  SIZE_T size = 0;
  UINT locks = 0;
};

// Every live block by its handle: a fixed block's handle is its address, a moveable block's the
// address of its record.
class GlobalTable {
 public:
  static GlobalTable& Get() {
    static GlobalTable* table = new GlobalTable;  // never destroyed: blocks may be freed during exit
    return *table;
  }

  HGLOBAL Add(UINT flags, SIZE_T size) {
    auto block = std::make_unique<GlobalBlock>();
    // At least 1 byte, so a zero-size block still gets its own non-null address to serve as a
    // fixed handle.
    block->bytes.reset(static_cast<unsigned char*>(std::calloc(size ? size : 1, 1)));
    if (!block->bytes) return nullptr;
    block->size = size;
    // A moveable handle is the record's address, which differs from the bytes' address, so callers
    // must lock it to reach the bytes.
    HGLOBAL handle = (flags & GMEM_MOVEABLE) ? static_cast<HGLOBAL>(block.get()) : block->bytes.get();
    std::lock_guard lock(mutex_);
    blocks_.emplace(handle, std::move(block));
    return handle;
  }

  // Runs `use` on the block of `handle` under the table's lock; `fallback` for an unknown handle.
  template <typename Use, typename Result>
  Result With(HGLOBAL handle, Result fallback, Use use) {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(handle);
    if (it == blocks_.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return fallback;
    }
    return use(*it->second);
  }

  bool Remove(HGLOBAL handle) {
    // Declared before the lock_guard, so the removed block is destroyed only after the mutex is
    // released.
    std::unique_ptr<GlobalBlock> gone;
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(handle);
    if (it == blocks_.end()) return false;
    gone = std::move(it->second);
    blocks_.erase(it);
    return true;
  }

  SIZE_T Count() {
    std::lock_guard lock(mutex_);
    return blocks_.size();
  }

 private:
  std::mutex mutex_;
  std::unordered_map<HGLOBAL, std::unique_ptr<GlobalBlock>> blocks_;
};

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  // make_unique and the map insert can throw bad_alloc; that is turned into a null handle with
  // ERROR_NOT_ENOUGH_MEMORY.
  try {
    HGLOBAL handle = GlobalTable::Get().Add(flags, bytes);
    if (!handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

LPVOID GlobalLock(HGLOBAL memory) {
  return GlobalTable::Get().With(memory, static_cast<LPVOID>(nullptr), [](GlobalBlock& block) -> LPVOID {
    ++block.locks;
    return block.bytes.get();
  });
}

BOOL GlobalUnlock(HGLOBAL memory) {
  return GlobalTable::Get().With(memory, FALSE, [](GlobalBlock& block) -> BOOL {
    if (block.locks == 0) {
      SetLastError(ERROR_NOT_LOCKED);
      return FALSE;
    }
    // The last unlock returns FALSE with ERROR_SUCCESS, which tells it apart from the
    // ERROR_NOT_LOCKED case above.
    if (--block.locks > 0) return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
  });
}

SIZE_T GlobalSize(HGLOBAL memory) {
  return GlobalTable::Get().With(memory, SIZE_T{0}, [](GlobalBlock& block) { return block.size; });
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  if (!memory) return nullptr;
  // Locks are not checked: a locked block is freed all the same.
  if (GlobalTable::Get().Remove(memory)) return nullptr;
  SetLastError(ERROR_INVALID_HANDLE);
  return memory;
}

namespace emberbox::platform {

SIZE_T GlobalBlockCount() { return GlobalTable::Get().Count(); }

HGLOBAL GlobalFromBytes(std::string_view bytes) {
  HGLOBAL memory = GlobalAlloc(GHND, bytes.size());
  if (!memory) return nullptr;
  // An empty string gets a zero-size block and nothing to copy.
  if (!bytes.empty()) {
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
  }
  return memory;
}

}  // namespace emberbox::platform
