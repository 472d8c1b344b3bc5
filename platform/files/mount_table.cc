/*
 * Reads the kernel's mountinfo into MountEntry values and tells callers when that table may have
 * changed. ParseMountInfo splits the text into lines and each line into blank-separated fields
 * with NextField, checks the device with ParseDevice, skips the optional fields up to the lone
 * "-", and undoes octal escapes with Unescape; ReadMountTable feeds it the file that KernelPath
 * names. MountTableStamp keeps one open mountinfo, a counter and the owning process in statics
 * under a mutex, and bumps the counter whenever poll reports a change, so two equal stamps mean no
 * change was signalled between the calls.
 */
#include "platform/files/mount_table.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace emberbox::platform {

namespace {

// The next blank-separated field of `line`; empty at its end.
std::string_view NextField(std::string_view* line) {
  while (!line->empty() && line->front() == ' ') line->remove_prefix(1);
  // The blank that ends the field stays in `line` and is skipped by the next call with the other
  // leading blanks, so runs of blanks give no empty fields and only the end of the line gives "".
  size_t end = line->find(' ');
  if (end == std::string_view::npos) end = line->size();
  std::string_view field = line->substr(0, end);
  line->remove_prefix(end);
  return field;
}

// Undoes the kernel's octal escapes ("\040" for a blank, "\134" for a backslash).
std::string Unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    // An escape needs the backslash and three more characters; a shorter tail is copied as it
    // stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
      // Limiting the first digit to 0-3 keeps the value within one byte: "\040" is 4*8 = 32, a
      // blank, and "\134" is 64+24+4 = 92, a backslash.
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

bool ParseDevice(std::string_view field, unsigned* major, unsigned* minor) {
  size_t colon = field.find(':');
  // Both numbers must be present, so ":5", "8:", "8" and an empty field are refused.
  if (colon == std::string_view::npos || colon == 0 || colon + 1 >= field.size()) return false;
  auto number = [](std::string_view digits, unsigned* out) {
    unsigned value = 0;
    for (char c : digits) {
      // Refusing values above 0xFFFFFFF before multiplying keeps the result within 32 bits:
      // 0xFFFFFFF times ten plus nine still fits, so a longer number is rejected rather than
      // wrapped.
      if (c < '0' || c > '9' || value > 0xFFFFFFF) return false;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    *out = value;
    return true;
  };
  return number(field.substr(0, colon), major) && number(field.substr(colon + 1), minor);
}

bool HasOption(std::string_view options, std::string_view option) {
  while (!options.empty()) {
    size_t comma = options.find(',');
    // Options match whole: "ro" is found in "ro,nosuid" but not in "rw,relatime".
    if (options.substr(0, comma) == option) return true;
    if (comma == std::string_view::npos) break;
    options.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
    NextField(&line);
    // The mount ID and parent ID are read only to step past them.
    NextField(&line);
    MountEntry mount;
    // A line whose third field is no MAJOR:MINOR is dropped; "garbage line" has no third field at
    // all, so it gives "" and fails here.
    if (!ParseDevice(NextField(&line), &mount.major, &mount.minor)) continue;
    std::string_view root = NextField(&line), point = NextField(&line), options = NextField(&line);
    if (root.empty() || point.empty() || options.empty()) continue;
    std::string_view field;
    // The optional fields ("shared:12 master:3") vary in number, so they are skipped up to the
    // "-"; a line that ends without one is dropped.
    do {
      field = NextField(&line);
    } while (!field.empty() && field != "-");
    if (field != "-") continue;
    std::string_view type = NextField(&line), source = NextField(&line);
    // The source may be empty and is then kept as "".
    if (type.empty()) continue;
    mount.root = Unescape(root);
    mount.mount_point = Unescape(point);
    mount.type = Unescape(type);
    mount.source = Unescape(source);
    mount.read_only = HasOption(options, "ro");
    // Only absolute mount points are kept.
    if (mount.mount_point.empty() || mount.mount_point[0] != '/') continue;
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

std::string KernelPath(std::string_view path) {
  const char* root = std::getenv("EMBERBOX_TEST_SYSROOT");
  // An unset or empty variable leaves the path as it is; otherwise the root is prefixed, so
  // "/tmp/k" gives "/tmp/k/proc/self/mountinfo".
  if (!root || !*root) return std::string(path);
  return std::string(root) + std::string(path);
}

std::vector<MountEntry> ReadMountTable() {
  std::ifstream in(KernelPath("/proc/self/mountinfo"), std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  return ParseMountInfo(text.str());
}

int OpenMountWatch() { return open(KernelPath("/proc/self/mountinfo").c_str(), O_RDONLY | O_CLOEXEC); }

std::string MountTableStamp() {
  if (const char* root = std::getenv("EMBERBOX_TEST_SYSROOT"); root && *root) {
    struct stat st {};
    // The root is part of the stamp, and the inode, size and modification time change when the
    // recorded file is rewritten; a file that cannot be stat'ed still gets a stamp of its own.
    if (stat(KernelPath("/proc/self/mountinfo").c_str(), &st) != 0) return std::string("recorded:none:") + root;
    std::ostringstream stamp;
    stamp << "recorded:" << root << ':' << st.st_ino << ':' << st.st_size << ':' << st.st_mtim.tv_sec << '.'
          << st.st_mtim.tv_nsec;
    return stamp.str();
  }
  // These statics are shared by all threads and touched only under the mutex: the open file, the
  // process that opened it, and the counter the stamp shows.
  static std::mutex mutex;
  static int fd = -1;
  static pid_t owner = 0;
  static std::uint64_t generation = 0;
  std::lock_guard lock(mutex);
  // A child made by fork shares the parent's open file, and with it the kernel's note of what was seen.
  if (fd >= 0 && owner != getpid()) {
    close(fd);
    fd = -1;
  }
  // Every open bumps the counter: the new file carries no note of what the old one saw, so a stamp
  // from before the reopen must not equal one after it.
  if (fd < 0) {
    fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    owner = getpid();
    ++generation;
  }
  if (fd >= 0) {
    pollfd watch{fd, POLLPRI, 0};
    // A zero timeout makes this a check, not a wait; POLLPRI or POLLERR means the table changed
    // since the kernel last reported on this open file.
    if (poll(&watch, 1, 0) > 0 && (watch.revents & (POLLPRI | POLLERR))) ++generation;
  } else {
    ++generation;  // nothing to watch: every call may see a new table
  }
  return "live:" + std::to_string(generation);
}

}  // namespace emberbox::platform
