// The task allocator: the one allocator of the process for memory that passes between COM objects and
// their callers (item ID lists, strings from StringFromCLSID). Whoever holds a block frees it.
//
// It counts the blocks it has handed out and not yet taken back, so tests can check that every block
// was freed. Freeing a null pointer does nothing; freeing a block it did not hand out is ignored
// (and not counted). Thread-safe.
#pragma once

#include "platform/com/com.h"

void* CoTaskMemAlloc(SIZE_T size);
void* CoTaskMemRealloc(void* block, SIZE_T size);
void CoTaskMemFree(void* block);

// The task allocator's IMalloc, with a reference for the caller. S_OK; E_INVALIDARG for a null
// `malloc`, or for CoGetMalloc a context other than 1 (MEMCTX_TASK).
HRESULT CoGetMalloc(DWORD context, LPMALLOC* malloc);

// The shell's allocator, which is the task allocator.
HRESULT SHGetMalloc(LPMALLOC* malloc);

namespace emberbox::platform {

// The blocks and bytes handed out and not yet freed.
SIZE_T TaskAllocatorBlocks();
SIZE_T TaskAllocatorBytes();

}  // namespace emberbox::platform
