// Test support: a real file system of a given type, made in an image file and loop-mounted in a
// temporary folder, for tests that need btrfs, ext4 with chosen options and the like.
//
// Mounting needs root and a kernel that allows loop devices; where either is missing, or the mkfs
// tool is not installed, the mount is not made and skip_reason() says why (for GTEST_SKIP). The
// destructor unmounts and removes everything.
#pragma once

#include <string>

namespace emberbox::testing {

class LoopMount {
 public:
  // Makes a `size_mb` image, runs "mkfs.<type> <mkfs_options> image" and mounts it with `options`
  // (-o; may be empty).
  LoopMount(const std::string& type, const std::string& mkfs_options, const std::string& options, int size_mb = 128);
  ~LoopMount();
  LoopMount(const LoopMount&) = delete;
  LoopMount& operator=(const LoopMount&) = delete;

  bool mounted() const { return skip_reason_.empty(); }
  const std::string& skip_reason() const { return skip_reason_; }
  // The mounted folder (empty when not mounted).
  const std::string& folder() const { return mount_point_; }

 private:
  std::string root_, mount_point_, skip_reason_;
  bool mounted_ = false;
};

}  // namespace emberbox::testing
