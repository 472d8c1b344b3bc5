// The heap of a process that reads a whole bin into memory (the command line, the explorer).
//
// PrepareProcessHeap, called first in main: malloc then takes every block from one region set up here
// (no mapping of its own per large block, and nothing handed back to the system as blocks are freed),
// and the kernel is asked to back that region with huge pages, which it grants where transparent huge
// pages are set to "madvise" or "always". A bin of many items is then read at one page fault per 2 MiB
// instead of one per 4 KiB, which on a virtual machine cost more than the reading itself. Memory is
// only reserved: what the process never touches is never backed. Not for a library's callers' heaps.
#pragma once

namespace emberbox::platform {

void PrepareProcessHeap();

}  // namespace emberbox::platform
