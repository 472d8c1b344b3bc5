// Global memory: the blocks that Win32 hands between components (GlobalAlloc and the calls on its
// handles), as data transfer passes them.
//
// Blocks are zero-filled when made and always known to the platform: a stale or foreign HGLOBAL is
// ERROR_INVALID_HANDLE (0 or null from the call), never undefined behaviour. GlobalSize is the size
// asked for. Thread-safe: the table of blocks has its own lock; using the bytes of one block from two
// threads at once is the callers' to order.
#pragma once

#include <string_view>

#include "platform/base/windef.h"

using HGLOBAL = HANDLE;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// A zero-filled block of `bytes` bytes; null when out of memory. A GMEM_FIXED handle is the block's
// own address; a GMEM_MOVEABLE one is not and must be locked to reach the bytes. Other flags do not
// matter here.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's address, counting one lock; null for an unknown handle.
LPVOID GlobalLock(HGLOBAL memory);
// Takes one lock back: nonzero while locks remain; 0 when none remain (last error NO_ERROR) or when the
// block was not locked (ERROR_NOT_LOCKED) or is unknown (ERROR_INVALID_HANDLE).
BOOL GlobalUnlock(HGLOBAL memory);
// The block's size; 0 for an unknown handle.
SIZE_T GlobalSize(HGLOBAL memory);
// Frees the block, locked or not: null on success (and for null), the handle itself when unknown.
HGLOBAL GlobalFree(HGLOBAL memory);

namespace emberbox::platform {

// The live global memory blocks.
SIZE_T GlobalBlockCount();

// A new moveable block holding `bytes`; null when out of memory.
HGLOBAL GlobalFromBytes(std::string_view bytes);

}  // namespace emberbox::platform
