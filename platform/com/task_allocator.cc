/*
 * Implements the task allocator on top of malloc, with a single never-destroyed object that
 * records each live block and its requested size in a map guarded by a mutex. The CoTaskMem
 * functions, CoGetMalloc and the block and byte counters all reach that object through Get(), so
 * every path shares one map and one byte total. Blocks not found in the map are left alone by Free
 * and refused by Realloc.
 */
#include "platform/com/task_allocator.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace {

constexpr DWORD MEMCTX_TASK = 1;

// The process's one allocator. Every block is remembered with its size, which is what makes the
// counts exact and a foreign pointer harmless.
class TaskAllocator final : public IMalloc {
 public:
  static TaskAllocator& Get() {
    static TaskAllocator* allocator = new TaskAllocator;  // never destroyed: blocks may be freed during exit
    return *allocator;
  }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMalloc)) {
      *object = static_cast<IMalloc*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The allocator lives as long as the process; the count only mirrors its users.
  ULONG AddRef() override { return ++references_; }
  // Never drops below 1, so releasing more than was added cannot destroy the static object.
  ULONG Release() override { return references_ > 1 ? --references_ : 1; }

  void* Alloc(SIZE_T size) override {
    // A zero-byte request still gets a distinct one-byte block so it can be tracked and freed, but
    // it is counted as 0 bytes.
    void* block = std::malloc(size ? size : 1);
    if (!block) return nullptr;
    std::lock_guard lock(mutex_);
    try {
      blocks_.emplace(block, size);
    } catch (...) {
      std::free(block);
      return nullptr;
    }
    bytes_ += size;
    return block;
  }

  void* Realloc(void* block, SIZE_T size) override {
    if (!block) return Alloc(size);
    if (size == 0) {
      Free(block);
      return nullptr;
    }
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(block);
    if (it == blocks_.end()) return nullptr;
    void* moved = std::realloc(block, size);
    if (!moved) return nullptr;  // the old block stays valid and counted
    // Example: a 10-byte block grown to 24 changes the byte total by +14; the map entry is
    // re-keyed because realloc may return a new address.
    bytes_ = bytes_ - it->second + size;
    blocks_.erase(it);
    blocks_.emplace(moved, size);
    return moved;
  }

  void Free(void* block) override {
    if (!block) return;
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(block);
    if (it == blocks_.end()) return;
    bytes_ -= it->second;
    blocks_.erase(it);
    std::free(block);
  }

  SIZE_T GetSize(void* block) override {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(block);
    // -1 (all bits set) marks a pointer the allocator did not hand out.
    return it == blocks_.end() ? static_cast<SIZE_T>(-1) : it->second;
  }

  int DidAlloc(void* block) override {
    if (!block) return -1;
    std::lock_guard lock(mutex_);
    return blocks_.count(block) ? 1 : 0;
  }

  void HeapMinimize() override {}

  SIZE_T Blocks() {
    std::lock_guard lock(mutex_);
    return blocks_.size();
  }
  SIZE_T Bytes() {
    std::lock_guard lock(mutex_);
    return bytes_;
  }

 private:
  TaskAllocator() = default;

  // Starts at 1 for the process's own hold, the floor Release keeps.
  std::atomic<ULONG> references_{1};
  std::mutex mutex_;
  std::unordered_map<void*, SIZE_T> blocks_;
  SIZE_T bytes_ = 0;
};

}  // namespace

void* CoTaskMemAlloc(SIZE_T size) { return TaskAllocator::Get().Alloc(size); }
void* CoTaskMemRealloc(void* block, SIZE_T size) { return TaskAllocator::Get().Realloc(block, size); }
void CoTaskMemFree(void* block) { TaskAllocator::Get().Free(block); }

HRESULT CoGetMalloc(DWORD context, LPMALLOC* malloc) {
  if (!malloc) return E_INVALIDARG;
  *malloc = nullptr;
  if (context != MEMCTX_TASK) return E_INVALIDARG;
  TaskAllocator& allocator = TaskAllocator::Get();
  allocator.AddRef();
  *malloc = &allocator;
  return S_OK;
}

HRESULT SHGetMalloc(LPMALLOC* malloc) { return CoGetMalloc(MEMCTX_TASK, malloc); }

namespace emberbox::platform {

SIZE_T TaskAllocatorBlocks() { return TaskAllocator::Get().Blocks(); }
SIZE_T TaskAllocatorBytes() { return TaskAllocator::Get().Bytes(); }

}  // namespace emberbox::platform
