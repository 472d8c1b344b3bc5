// The kernel's table of mounted file systems (/proc/self/mountinfo), and the other kernel files the
// drive table reads: sysfs for what a block device is, udev's database for a file system's UUID.
//
// Tests point EMBERBOX_TEST_SYSROOT at a folder that stands in for "/" in these reads (its
// proc/self/mountinfo, sys/..., run/udev/data/...), so that recorded tables and sysfs trees can be
// read; nothing else honours it.
//
// Thread-safe; nothing is cached but the open mountinfo that MountTableStamp polls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace emberbox::platform {

struct MountEntry {
  unsigned major = 0, minor = 0;  // the device of the file system (0:N for those without a block device)
  std::string root;               // the folder of the file system that is mounted ("/" for all of it)
  std::string mount_point;        // where it is mounted, escapes undone
  std::string type;               // "ext4", "fuse.sshfs", ...
  std::string source;             // "/dev/sdb1", "server:/export", "tmpfs", ...
  bool read_only = false;         // mounted read-only
};

// Parses mountinfo text. Lines that do not have its form are skipped; "\040" and the other octal
// escapes of the kernel are undone.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// The path of kernel file `path` ("/proc/self/mountinfo"): under EMBERBOX_TEST_SYSROOT when it is set.
std::string KernelPath(std::string_view path);

// The mount table as it is now; empty when it cannot be read.
std::vector<MountEntry> ReadMountTable();

// A descriptor of the mount table, for a watcher of its own (an event loop's): poll(2) reports
// POLLPRI (with POLLERR) on it after every change of the table, once per change. -1 when it cannot be
// opened; a recorded table (EMBERBOX_TEST_SYSROOT) is never reported. The caller closes it.
int OpenMountWatch();

// A text that changes whenever the mount table may have changed since the last call: the kernel
// signals each change of the table to poll(2) on an open mountinfo (POLLPRI), so asking costs one
// system call. A recorded table (EMBERBOX_TEST_SYSROOT) is known by its file's stamps.
std::string MountTableStamp();

}  // namespace emberbox::platform
