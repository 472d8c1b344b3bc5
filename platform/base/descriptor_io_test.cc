#include "platform/base/descriptor_io.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::ReadHostFile;
using testing::TempMachine;

// More vectors than one system call takes, of sizes that do not divide the file: every byte lands in
// order and the vectors are consumed.
TEST(DescriptorIoTest, WritesEveryVectorInOrderPastTheSystemLimit) {
  TempMachine machine;
  const std::string path = machine.root() + "/vectors.bin";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  std::vector<std::string> parts;
  std::string expected;
  for (int i = 0; i < IOV_MAX + 300; ++i) {
    parts.push_back(std::string(static_cast<size_t>(i % 7), static_cast<char>('a' + i % 26)));
    expected += parts.back();
  }
  std::vector<iovec> vectors;
  for (std::string& part : parts) vectors.push_back(iovec{part.data(), part.size()});
  size_t written = 0;
  int error = 0;
  EXPECT_TRUE(WriteAll(fd, vectors.data(), vectors.size(), &written, &error));
  close(fd);
  EXPECT_EQ(written, expected.size());
  EXPECT_EQ(ReadHostFile(path), expected);
  for (const iovec& vector : vectors) EXPECT_EQ(vector.iov_len, 0u);
}

// A write that fails part of the way tells how far it came and why: a pipe nobody reads takes only
// what fits in it.
TEST(DescriptorIoTest, AFailedWriteTellsTheBytesThatLandedAndTheError) {
  int pipe_fds[2];
  ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK), 0);
  const int capacity = fcntl(pipe_fds[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  const std::string data(static_cast<size_t>(capacity) * 2, 'x');
  size_t written = 0;
  int error = 0;
  EXPECT_FALSE(WriteAll(pipe_fds[1], data.data(), data.size(), &written, &error));
  EXPECT_EQ(written, static_cast<size_t>(capacity));
  EXPECT_EQ(error, EAGAIN);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

// A socket whose peer has gone is a failed write (EPIPE), never a signal that ends the process.
TEST(DescriptorIoTest, ASocketWhosePeerIsGoneFailsWithoutASignal) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  close(pair[1]);
  const char byte = 'x';
  int error = 0;
  EXPECT_FALSE(WriteAll(pair[0], &byte, 1, nullptr, &error, DescriptorKind::kSocket));
  EXPECT_EQ(error, EPIPE);
  close(pair[0]);
}

}  // namespace
}  // namespace emberbox::platform
