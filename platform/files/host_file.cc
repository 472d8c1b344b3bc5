#include "platform/files/host_file.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/files/file_time.h"
#include "platform/base/last_error.h"

namespace emberbox::platform {

namespace {

constexpr char kAttributesName[] = "user.emberbox.attributes";
constexpr char kCreationName[] = "user.emberbox.creation";

// The bits kept in the extended attribute (read-only only for folders).
constexpr DWORD kStoredBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                              FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_READONLY;

DWORD DecodeBits(const char* data, ssize_t length) {
  if (length != 4) return 0;
  DWORD value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[i]);
  return value & kStoredBits;
}

void EncodeBits(DWORD value, char* data) {
  for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::optional<FILETIME> DecodeTime(const char* data, ssize_t length) {
  if (length != 8) return std::nullopt;
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[i]);
  return MakeFileTime(value);
}

// The attributes of a file or folder of mode `mode` whose extended attribute holds `stored`.
DWORD AttributesOf(mode_t mode, DWORD stored) {
  DWORD attributes = stored;
  if (S_ISDIR(mode)) {
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  } else {
    attributes &= ~FILE_ATTRIBUTE_READONLY;
    if (!(mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  }
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

void Fill(const struct statx& sx, DWORD stored, const std::optional<FILETIME>& creation, HostFileInfo* info) {
  bool is_dir = S_ISDIR(sx.stx_mode);
  info->attributes = AttributesOf(sx.stx_mode, stored);
  info->is_directory = is_dir;
  info->size = is_dir ? 0 : sx.stx_size;
  info->last_access = FileTimeFromTimespec({sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec});
  info->last_write = FileTimeFromTimespec({sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec});
  if (creation) {
    info->creation = *creation;
  } else if (sx.stx_mask & STATX_BTIME) {
    info->creation = FileTimeFromTimespec({sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec});
  } else {
    info->creation = info->last_write;
  }
}

// True when the NUL-separated list of `length` bytes holds `name`; also when the list could not be read
// whole (too long), so that the attribute is then read to find out.
bool HasName(const char* list, ssize_t length, const char* name) {
  if (length < 0) return true;
  for (ssize_t at = 0; at < length;) {
    const char* entry = list + at;
    size_t entry_length = strnlen(entry, static_cast<size_t>(length - at));
    if (std::strcmp(entry, name) == 0) return true;
    at += static_cast<ssize_t>(entry_length) + 1;
  }
  return false;
}

}  // namespace

bool IsReadOnlyFile(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR); }

bool ReadHostFileInfo(const std::string& host, HostFileInfo* info) {
  struct statx sx {};
  if (statx(AT_FDCWD, host.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    return false;
  }
  *info = HostFileInfo{};
  if (S_ISLNK(sx.stx_mode)) {
    // Links carry no extended attributes here; they are reparse points, folders when they point at one.
    struct stat target {};
    bool to_dir = stat(host.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    Fill(sx, 0, std::nullopt, info);
    info->is_link = true;
    info->is_directory = to_dir;
    info->size = 0;
    info->attributes = FILE_ATTRIBUTE_REPARSE_POINT | (to_dir ? FILE_ATTRIBUTE_DIRECTORY : 0);
    return true;
  }
  if (!S_ISREG(sx.stx_mode) && !S_ISDIR(sx.stx_mode)) {
    // A fifo, socket or device has no content a file call may open here: like a link it is a reparse
    // point (as Windows marks the special files of its Linux subsystem), handled as itself.
    Fill(sx, 0, std::nullopt, info);
    info->size = 0;
    info->attributes = FILE_ATTRIBUTE_REPARSE_POINT;
    return true;
  }
  // Most files carry neither attribute: one listing of the names tells, and only those there are read.
  char names[1024];
  ssize_t listed = llistxattr(host.c_str(), names, sizeof names);
  char bits[8];
  ssize_t bits_length = HasName(names, listed, kAttributesName) ? lgetxattr(host.c_str(), kAttributesName, bits, sizeof bits) : -1;
  char time[16];
  ssize_t time_length = HasName(names, listed, kCreationName) ? lgetxattr(host.c_str(), kCreationName, time, sizeof time) : -1;
  Fill(sx, DecodeBits(bits, bits_length), DecodeTime(time, time_length), info);
  return true;
}

DWORD ReadHostAttributes(const std::string& host, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    const bool to_dir = stat(host.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    return FILE_ATTRIBUTE_REPARSE_POINT | (to_dir ? FILE_ATTRIBUTE_DIRECTORY : 0);
  }
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_REPARSE_POINT;
  char names[1024];
  const ssize_t listed = llistxattr(host.c_str(), names, sizeof names);
  char bits[8];
  const ssize_t bits_length =
      HasName(names, listed, kAttributesName) ? lgetxattr(host.c_str(), kAttributesName, bits, sizeof bits) : -1;
  return AttributesOf(st.st_mode, DecodeBits(bits, bits_length));
}

bool ReadHostFileInfo(int fd, HostFileInfo* info) {
  struct statx sx {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  *info = HostFileInfo{};
  char names[1024];
  ssize_t listed = flistxattr(fd, names, sizeof names);
  char bits[8];
  ssize_t bits_length = HasName(names, listed, kAttributesName) ? fgetxattr(fd, kAttributesName, bits, sizeof bits) : -1;
  char time[16];
  ssize_t time_length = HasName(names, listed, kCreationName) ? fgetxattr(fd, kCreationName, time, sizeof time) : -1;
  Fill(sx, DecodeBits(bits, bits_length), DecodeTime(time, time_length), info);
  return true;
}

DWORD WriteHostAttributes(const std::string& host, const struct stat& st, DWORD attributes) {
  DWORD stored = attributes & kStoredBits;
  if (S_ISLNK(st.st_mode)) return stored ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
  if (!S_ISDIR(st.st_mode)) {
    // Read-only of a file is its permission bits.
    mode_t mode = st.st_mode & 07777;
    mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH))
                                                           : (mode | S_IWUSR);
    if (wanted != mode && chmod(host.c_str(), wanted) != 0) return Win32ErrorFromErrno(errno);
    stored &= ~FILE_ATTRIBUTE_READONLY;
  }
  char old_bits[8];
  ssize_t old_length = lgetxattr(host.c_str(), kAttributesName, old_bits, sizeof old_bits);
  DWORD old = DecodeBits(old_bits, old_length);
  if (stored == old) return ERROR_SUCCESS;
  if (stored == 0) {
    if (lremovexattr(host.c_str(), kAttributesName) != 0 && errno != ENODATA) {
      return Win32ErrorFromErrno(errno);
    }
    return ERROR_SUCCESS;
  }
  char bits[4];
  EncodeBits(stored, bits);
  if (lsetxattr(host.c_str(), kAttributesName, bits, sizeof bits, 0) != 0) {
    return Win32ErrorFromErrno(errno);
  }
  return ERROR_SUCCESS;
}

DWORD WriteCreationTime(int fd, const FILETIME& creation) {
  std::uint64_t value = FileTimeValue(creation);
  char data[8];
  for (int i = 0; i < 8; ++i) data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  if (fsetxattr(fd, kCreationName, data, sizeof data, 0) != 0) return Win32ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

}  // namespace emberbox::platform
