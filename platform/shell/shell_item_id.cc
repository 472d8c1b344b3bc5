/*
 * Measures, copies and frees item ID lists by walking the little-endian length of each element up
 * to the zero terminator.
 */
#include "platform/shell/shell_item_id.h"

#include <cstring>

#include "platform/com/task_allocator.h"

namespace {

WORD ReadCb(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

}  // namespace

UINT ILGetSize(LPCITEMIDLIST list) {
  if (!list) return 0;
  const BYTE* p = reinterpret_cast<const BYTE*>(list);
  UINT size = 0;
  while (WORD cb = ReadCb(p + size)) size += cb;
  // Adds the 2-byte terminator. For example, elements of 5 and 7 bytes give 14.
  return size + 2;
}

LPITEMIDLIST ILClone(LPCITEMIDLIST list) {
  if (!list) return nullptr;
  UINT size = ILGetSize(list);
  void* copy = CoTaskMemAlloc(size);
  if (copy) std::memcpy(copy, list, size);
  return static_cast<LPITEMIDLIST>(copy);
}

void ILFree(LPITEMIDLIST list) { CoTaskMemFree(list); }
