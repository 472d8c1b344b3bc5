// Fuzzes the reading of the kernel's mount table (mountinfo) and what the drive table makes of it.
//
// Every entry read has an absolute mount point and a file system type. The parse is a function of the
// text, and the kernel's escapes are undone exactly: an entry written back the kernel's way reads the
// same. Whatever an entry holds, its drive type is one of the five or none, and its identity is never
// empty.
#include <set>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/files/drives.h"
#include "platform/files/mount_table.h"
#include "platform/files/mounted_drives.h"

namespace {

namespace platform = emberbox::platform;

// A field as the kernel writes it: blank, tab, line break and backslash in octal.
std::string Escaped(const std::string& field) {
  std::string out;
  for (char c : field) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
      const unsigned code = static_cast<unsigned char>(c);
      out += '\\';
      out += static_cast<char>('0' + (code >> 6));
      out += static_cast<char>('0' + ((code >> 3) & 7));
      out += static_cast<char>('0' + (code & 7));
    } else {
      out += c;
    }
  }
  return out;
}

std::string Line(const platform::MountEntry& mount) {
  return "1 0 " + std::to_string(mount.major) + ":" + std::to_string(mount.minor) + " " + Escaped(mount.root) + " " +
         Escaped(mount.mount_point) + (mount.read_only ? " ro" : " rw") + " - " + Escaped(mount.type) + " " +
         Escaped(mount.source) + " rw\n";
}

bool Same(const platform::MountEntry& a, const platform::MountEntry& b) {
  return a.major == b.major && a.minor == b.minor && a.root == b.root && a.mount_point == b.mount_point &&
         a.type == b.type && a.source == b.source && a.read_only == b.read_only;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static const bool ready = [] {
    emberbox::fuzz::Machine();
    // No kernel files: the sysfs and udev look-ups find nothing rather than the machine's own.
    setenv("EMBERBOX_TEST_SYSROOT", (emberbox::fuzz::Machine().root() + "/no-kernel").c_str(), 1);
    return true;
  }();
  (void)ready;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto mounts = platform::ParseMountInfo(text);
  const auto again = platform::ParseMountInfo(text);
  FUZZ_CHECK(mounts.size() == again.size());
  const std::set<UINT> types{DRIVE_FIXED, DRIVE_REMOVABLE, DRIVE_CDROM, DRIVE_REMOTE, DRIVE_RAMDISK};
  for (size_t i = 0; i < mounts.size(); ++i) {
    const platform::MountEntry& mount = mounts[i];
    FUZZ_CHECK(Same(mount, again[i]));
    FUZZ_CHECK(!mount.mount_point.empty() && mount.mount_point[0] == '/');
    FUZZ_CHECK(!mount.type.empty());
    // Written back as the kernel writes, it reads the same (fields that hold no text of their own
    // cannot be written: an empty one would run into the next).
    if (!mount.root.empty() && !mount.source.empty()) {
      const auto written = platform::ParseMountInfo(Line(mount));
      FUZZ_CHECK(written.size() == 1 && Same(written[0], mount));
    }
    const auto type = platform::MountDriveType(mount);
    FUZZ_CHECK(!type || types.contains(*type));
    FUZZ_CHECK(!platform::MountIdentity(mount).empty());
  }
  return 0;
}
