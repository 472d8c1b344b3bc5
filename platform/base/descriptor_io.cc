/*
 * Loops writev for files, or sendmsg with MSG_NOSIGNAL for sockets, over the caller's vector array
 * until every byte is out. After each call it advances the array in place past what was written. A
 * failed call, or one that writes nothing, stops the loop and reports the bytes written so far.
 */
#include "platform/base/descriptor_io.h"

#include <limits.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace emberbox::platform {

bool WriteAll(int fd, iovec* vectors, std::size_t count, std::size_t* written, int* error, DescriptorKind kind) {
  std::size_t done = 0;
  std::size_t first = 0;
  for (;;) {
    while (first < count && vectors[first].iov_len == 0) ++first;
    // Empty vectors were skipped just above, so a call whose vectors are all empty returns true
    // without any system call.
    if (first == count) break;
    // One call takes at most IOV_MAX vectors and the rest wait for later rounds; for example, 1324
    // vectors with an IOV_MAX of 1024 need at least two calls.
    const std::size_t batch = std::min<std::size_t>(count - first, IOV_MAX);
    ssize_t n;
    if (kind == DescriptorKind::kSocket) {
      msghdr message{};
      message.msg_iov = vectors + first;
      message.msg_iovlen = batch;
      n = sendmsg(fd, &message, MSG_NOSIGNAL);
    } else {
      n = writev(fd, vectors + first, static_cast<int>(batch));
    }
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A call that returns zero without an errno would otherwise loop forever, so it is reported
      // as ENOSPC.
      if (error) *error = n < 0 ? errno : ENOSPC;
      if (written) *written = done;
      return false;
    }
    done += static_cast<std::size_t>(n);
    // Step past what was written: whole vectors, then the front of one.
    for (std::size_t left = static_cast<std::size_t>(n); left > 0; ++first) {
      std::size_t take = std::min(left, vectors[first].iov_len);
      vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + take;
      vectors[first].iov_len -= take;
      left -= take;
      // A vector written only in part becomes the new first vector, pointing at its unwritten
      // tail; for example, n = 10 over lengths 4 and 8 empties the first vector and leaves the
      // second with its last 2 bytes.
      if (vectors[first].iov_len > 0) break;
    }
  }
  if (written) *written = done;
  return true;
}

bool WriteAll(int fd, const void* data, std::size_t size, std::size_t* written, int* error, DescriptorKind kind) {
  iovec vector{const_cast<void*>(data), size};
  return WriteAll(fd, &vector, 1, written, error, kind);
}

}  // namespace emberbox::platform
