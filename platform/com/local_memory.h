// Local memory: on this platform the same blocks as global memory (global_memory.h), counted with them.
#pragma once

#include "platform/com/global_memory.h"

using HLOCAL = HANDLE;
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// A zero-filled block of `bytes` bytes; a LMEM_FIXED handle is the block's address. Null when out of
// memory.
inline HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return GlobalAlloc(flags & ~GMEM_MOVEABLE, bytes); }

// Frees the block: null on success (and for null), the handle itself when unknown.
inline HLOCAL LocalFree(HLOCAL memory) { return GlobalFree(memory); }
