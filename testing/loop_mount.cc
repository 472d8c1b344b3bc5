/*
 * Builds a scratch file system by running shell commands in order: root check, mkfs check,
 * temporary folder, image, format, loop mount. Each failing step records a skip reason and
 * returns, and the destructor removes whatever was made up to that point.
 */
#include "testing/loop_mount.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace emberbox::testing {

namespace {

// Runs a shell command quietly; true when it succeeded.
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

LoopMount::LoopMount(const std::string& type, const std::string& mkfs_options, const std::string& options,
                     int size_mb) {
  if (geteuid() != 0) {
    skip_reason_ = "mounting a " + type + " image needs root";
    return;
  }
  if (!Run("command -v mkfs." + type)) {
    skip_reason_ = "mkfs." + type + " is not installed";
    return;
  }
  // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/emberbox-loop-XXXXXX";
  if (!mkdtemp(pattern)) {
    skip_reason_ = "no temporary folder";
    return;
  }
  root_ = pattern;
  const std::string image = root_ + "/image";
  const std::string folder = root_ + "/mnt";
  std::filesystem::create_directory(folder);
  if (!Run("truncate -s " + std::to_string(size_mb) + "M " + image) ||
      !Run("mkfs." + type + " " + mkfs_options + " " + image)) {
    skip_reason_ = "mkfs." + type + " failed";
    return;
  }
  // With empty options this runs "mount -o loop image mnt"; with "noatime" it runs "mount -o
  // loop,noatime image mnt".
  if (!Run("mount -o loop" + (options.empty() ? "" : "," + options) + " " + image + " " + folder)) {
    skip_reason_ = "this machine does not allow loop-mounting a " + type + " image";
    return;
  }
  mounted_ = true;
  mount_point_ = folder;
}

LoopMount::~LoopMount() {
  // The unmount comes first, so remove_all deletes the image and the empty mount folder instead of
  // descending into the mounted file system.
  if (mounted_) Run("umount " + mount_point_);
  if (!root_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
}

}  // namespace emberbox::testing
