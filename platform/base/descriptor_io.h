// Inside the platform: writing whole buffers to host descriptors. A write that a signal interrupts or
// that the kernel cuts short is carried on until every byte is written or a write fails, so callers
// never see a partial write that was not an error.
//
// Thread-safe: only the descriptor and the memory given are touched (the vectors are consumed).
#pragma once

#include <sys/uio.h>

#include <cstddef>

namespace emberbox::platform {

// What is written to: a file (or pipe), or a socket, which is written without SIGPIPE: a peer that has
// gone is a failed write (EPIPE), not the end of the process.
enum class DescriptorKind { kFile, kSocket };

// Writes every byte that the `count` vectors describe, in order; the vectors are consumed (on return
// they describe what was not written). True when all was written. False when a write failed, with
// *error (optional) its errno, ENOSPC for a write that wrote nothing. *written (optional) is the number
// of bytes that reached the descriptor, either way.
bool WriteAll(int fd, iovec* vectors, std::size_t count, std::size_t* written, int* error,
              DescriptorKind kind = DescriptorKind::kFile);

// The same for the `size` bytes at `data`.
bool WriteAll(int fd, const void* data, std::size_t size, std::size_t* written, int* error,
              DescriptorKind kind = DescriptorKind::kFile);

}  // namespace emberbox::platform
