#include "platform/base/process_heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace emberbox::platform {

void PrepareProcessHeap() {
  constexpr size_t kReserve = 128 << 20;
  constexpr std::uintptr_t kHugePage = 2 << 20;
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  // One block the size of the reserve grows the heap once; freed, it stays the heap's free top, from
  // which the blocks to come are cut.
  void* block = std::malloc(kReserve);
  if (!block) return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + kReserve) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a request: may be refused
  std::free(block);
}

}  // namespace emberbox::platform
