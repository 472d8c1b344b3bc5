#include "platform/files/file_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/descriptor_io.h"
#include "platform/base/fault_injection.h"
#include "platform/files/file_attributes.h"
#include "platform/files/file_time.h"
#include "platform/base/handles.h"
#include "platform/files/host_file.h"
#include "platform/base/last_error.h"
#include "platform/files/new_name.h"
#include "platform/files/paths.h"
#include "platform/files/resolution_scope.h"
#include "platform/files/share_lock.h"

using namespace emberbox::platform;

namespace {

// Where an open file was opened: its folder (kept open while the file is, when a scope held it), its
// name there and its host path, for the calls that change its name.
struct Place {
  std::shared_ptr<const FolderFd> hold;
  int folder_fd = AT_FDCWD;
  std::string name;  // its host name in the folder
  std::string host;  // its host path; "" once its name is deleted
  std::string root;  // its drive's host folder
  const char* AtName() const { return folder_fd == AT_FDCWD ? host.c_str() : name.c_str(); }
};

class OpenFile : public HandleObject {
 public:
  OpenFile(int fd, DWORD access, const struct stat& at_open, Place place)
      : fd_(fd), access_(access), dev_(at_open.st_dev), ino_(at_open.st_ino), known_(at_open), place_(std::move(place)) {}
  ~OpenFile() override { close(fd_); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  int fd() const { return fd_; }
  DWORD access() const { return access_; }
  Place& place() { return place_; }

  // The file's status: as last read (by the open, or by an earlier call) while nothing was done through
  // the handle since, else asked for. False with errno set when it cannot be read.
  bool Status(struct stat* st) {
    if (!known_) {
      if (fstat(fd_, st) != 0) return false;
      known_ = *st;
    }
    *st = *known_;
    return true;
  }
  void Used() { known_.reset(); }

  // The file pointer as this handle last moved it (0 at the open; reads and writes move it by what they
  // moved), so that a seek to where it already is needs no call.
  off_t position() const { return position_; }
  void Moved(off_t by) { position_ += by; }
  void MovedTo(off_t at) { position_ = at; }

  // True while the file's name still names this file: nothing moved, deleted or replaced it since.
  bool StillNamed() const {
    struct stat now {};
    return !place_.host.empty() && fstatat(place_.folder_fd, place_.AtName(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           now.st_dev == dev_ && now.st_ino == ino_;
  }

 private:
  int fd_;
  DWORD access_;
  dev_t dev_;
  ino_t ino_;
  std::optional<struct stat> known_;
  off_t position_ = 0;
  Place place_;
};

// The open file of `handle`, for a call that may change the file (its status as the open found it is
// forgotten), or only looks at it (`looks`: a seek, the size, the times).
enum class Use { kChanges, kLooks };
OpenFile* Lookup(HANDLE handle, Use use = Use::kChanges) {
  OpenFile* file = LookupHandle<OpenFile>(handle);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
  } else if (use == Use::kChanges) {
    file->Used();
  }
  return file;
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY;

}  // namespace

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, void* security_attributes,
                   DWORD disposition, DWORD flags_and_attributes, HANDLE template_file) {
  if (!path || security_attributes || template_file || disposition < CREATE_NEW ||
      disposition > TRUNCATE_EXISTING) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const bool write = HasWriteAccess(access);
  if (disposition == TRUNCATE_EXISTING && !write) return Fail(ERROR_INVALID_PARAMETER);

  ResolvedPath resolved;
  if (DWORD error = ResolveWindowsPath(path, &resolved)) return Fail(error);
  if (resolved.missing == ERROR_PATH_NOT_FOUND) return Fail(ERROR_PATH_NOT_FOUND);
  if (resolved.is_root) return Fail(ERROR_ACCESS_DENIED);

  bool exists = resolved.missing == ERROR_SUCCESS;
  struct stat st = resolved.st;
  if (exists) {
    if (S_ISLNK(st.st_mode)) {
      if (flags_and_attributes & FILE_FLAG_OPEN_REPARSE_POINT) return Fail(ERROR_CANT_ACCESS_FILE);
      // A link is opened through only while its target stays on the drive.
      if (stat(resolved.host.c_str(), &st) != 0) return Fail(ERROR_ACCESS_DENIED);
      if (!FollowsInside(resolved.host, resolved.root)) return Fail(ERROR_ACCESS_DENIED);
    }
    if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (!S_ISREG(st.st_mode)) return Fail(ERROR_CANT_ACCESS_FILE);  // a fifo, socket or device
    if (disposition == CREATE_NEW) return Fail(ERROR_FILE_EXISTS);
    const bool truncating = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    if (IsReadOnlyFile(st) && (write || truncating)) return Fail(ERROR_ACCESS_DENIED);
    if (disposition == CREATE_ALWAYS) {
      HostFileInfo info;
      if (ReadHostFileInfo(resolved.host, &info)) {
        DWORD kept = info.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        if ((kept & flags_and_attributes) != kept) return Fail(ERROR_ACCESS_DENIED);
      }
    }
  } else if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
    return Fail(ERROR_FILE_NOT_FOUND);
  }

  if ((!exists || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) &&
      FaultAt(FaultPoint::kCreate)) {
    return Fail(ERROR_GEN_FAILURE);
  }
  // Never waiting on a fifo put in the file's place meanwhile: what was opened is checked below.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (flags_and_attributes & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;
  if (flags_and_attributes & FILE_FLAG_OPEN_REPARSE_POINT) flags |= O_NOFOLLOW;  // a link put there since
  bool created = false;
  int fd = -1;
  if (!exists) {
    // What the bin makes in its folder is its user's alone.
    flags |= O_RDWR;
    fd = openat(resolved.parent_fd, resolved.AtName(), flags | O_CREAT | O_EXCL, resolved.in_bin ? 0600 : 0666);
    if (fd >= 0) {
      created = true;
    } else if (errno != EEXIST || disposition == CREATE_NEW) {
      return Fail(errno == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorFromErrno(errno));
    }
  }
  if (fd < 0) {
    flags = (flags & ~O_ACCMODE) | (write ? O_RDWR : O_RDONLY);
    fd = openat(resolved.parent_fd, resolved.AtName(), flags);
    if (fd < 0 && write && errno == EACCES) {
      flags = (flags & ~O_ACCMODE) | O_WRONLY;
      fd = openat(resolved.parent_fd, resolved.AtName(), flags);
    }
    if (fd < 0) return Fail(errno == ELOOP ? ERROR_CANT_ACCESS_FILE : Win32ErrorFromErrno(errno));
  }
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    close(fd);
    return Fail(ERROR_CANT_ACCESS_FILE);
  }
  // O_NONBLOCK only guarded the open: on the regular file that was opened it changes nothing that
  // reads and writes do, so the descriptor keeps it.
  if (!AcquireShareLocks(fd, access, share, flags)) {
    close(fd);
    return Fail(ERROR_SHARING_VIOLATION);
  }
  if (!created && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
    if (ftruncate(fd, 0) != 0) {
      DWORD error = Win32ErrorFromErrno(errno);
      close(fd);
      return Fail(error);
    }
  }
  if (created || disposition == CREATE_ALWAYS) {
    DWORD attributes = flags_and_attributes & kSettable;
    if (created && attributes == 0) {
      // A new file without attributes needs no extended attribute.
    } else {
      struct stat now {};
      fstat(fd, &now);
      WriteHostAttributes(resolved.host, now, attributes);
    }
  }
  // A file truncated here has new times since the status was read.
  if (!created && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) fstat(fd, &opened);
  Place place{resolved.parent_hold, resolved.parent_fd, resolved.name, resolved.host, resolved.root};
  HANDLE handle = RegisterHandle(std::make_unique<OpenFile>(fd, access, opened, std::move(place)));
  SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return handle;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD bytes_read, void* overlapped) {
  if (bytes_read) *bytes_read = 0;
  OpenFile* file = Lookup(handle);
  if (!file) return FALSE;
  if (overlapped || (!buffer && count)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!HasReadAccess(file->access())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD done = 0;
  while (done < count) {
    ssize_t n = read(file->fd(), static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (bytes_read) *bytes_read = done;
      file->Moved(done);
      SetLastErrorFromErrno(errno);
      return FALSE;
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  file->Moved(done);
  if (bytes_read) *bytes_read = done;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD bytes_written, void* overlapped) {
  if (bytes_written) *bytes_written = 0;
  OpenFile* file = Lookup(handle);
  if (!file) return FALSE;
  if (overlapped || (!buffer && count)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!HasWriteAccess(file->access())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (FaultAt(FaultPoint::kWrite)) {
    // A short write: half of the bytes reach the file, then the disk is full.
    ssize_t n = write(file->fd(), buffer, count / 2);
    if (n > 0) file->Moved(n);
    if (bytes_written) *bytes_written = n > 0 ? static_cast<DWORD>(n) : 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  std::size_t written = 0;
  int error = 0;
  bool complete = WriteAll(file->fd(), buffer, count, &written, &error);
  file->Moved(static_cast<off_t>(written));
  if (bytes_written) *bytes_written = static_cast<DWORD>(written);
  if (!complete) {
    SetLastErrorFromErrno(error);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distance_high, DWORD method) {
  OpenFile* file = Lookup(handle, Use::kLooks);
  if (!file) return INVALID_SET_FILE_POINTER;
  std::int64_t offset = distance_high
                            ? static_cast<std::int64_t>((static_cast<std::uint64_t>(*distance_high) << 32) |
                                                        static_cast<DWORD>(distance))
                            : distance;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // No seek to where the pointer already is.
  if ((whence == SEEK_SET && offset == file->position()) || (whence == SEEK_CUR && offset == 0)) {
    const auto here = static_cast<std::uint64_t>(file->position());
    if (distance_high) *distance_high = static_cast<LONG>(here >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(here);
  }
  // One seek: a place before the start is refused by the host (EINVAL) and leaves the pointer as it was.
  const off_t now = lseek(file->fd(), offset, whence);
  if (now < 0) {
    if (errno == EINVAL) {
      SetLastError(ERROR_NEGATIVE_SEEK);
    } else {
      SetLastErrorFromErrno(errno);
    }
    return INVALID_SET_FILE_POINTER;
  }
  file->MovedTo(now);
  if (distance_high) *distance_high = static_cast<LONG>(static_cast<std::uint64_t>(now) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(now);
}

DWORD GetFileSize(HANDLE handle, LPDWORD size_high) {
  OpenFile* file = Lookup(handle, Use::kLooks);
  if (!file) return INVALID_FILE_SIZE;
  struct stat st {};
  if (!file->Status(&st)) {
    SetLastErrorFromErrno(errno);
    return INVALID_FILE_SIZE;
  }
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (size_high) *size_high = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL GetFileSizeEx(HANDLE handle, LARGE_INTEGER* size) {
  OpenFile* file = Lookup(handle, Use::kLooks);
  if (!file) return FALSE;
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (FaultAt(FaultPoint::kFileSize)) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  struct stat st {};
  if (!file->Status(&st)) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  size->QuadPart = st.st_size;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetEndOfFile(HANDLE handle) {
  OpenFile* file = Lookup(handle);
  if (!file) return FALSE;
  if (!HasWriteAccess(file->access())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (ftruncate(file->fd(), file->position()) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL emberbox::platform::WriteFileRepeated(HANDLE handle, LPCVOID block, DWORD block_size, DWORD count, ULONGLONG* bytes_written) {
  if (bytes_written) *bytes_written = 0;
  OpenFile* file = Lookup(handle);
  if (!file) return FALSE;
  if (!block && block_size && count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!HasWriteAccess(file->access())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  ULONGLONG done = 0;
  DWORD left = block_size ? count : 0;
  std::vector<iovec> vectors;
  while (left > 0) {
    // Up to IOV_MAX copies per system call, every vector pointing at the same block. A copy that
    // meets a fault is a short write: the copies before it and half of it reach the file.
    DWORD copies = std::min<DWORD>(left, IOV_MAX);
    vectors.assign(copies, iovec{const_cast<void*>(block), block_size});
    bool fault = false;
    for (DWORD i = 0; i < copies; ++i) {
      if (FaultAt(FaultPoint::kWrite)) {
        vectors.resize(i);
        if (block_size / 2) vectors.push_back(iovec{const_cast<void*>(block), block_size / 2});
        fault = true;
        break;
      }
    }
    std::size_t written = 0;
    int error = 0;
    bool complete = WriteAll(file->fd(), vectors.data(), vectors.size(), &written, &error);
    file->Moved(static_cast<off_t>(written));
    done += written;
    if (!complete) {
      if (bytes_written) *bytes_written = done;
      SetLastErrorFromErrno(error);
      return FALSE;
    }
    if (fault) {
      if (bytes_written) *bytes_written = done;
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
    left -= copies;
  }
  if (bytes_written) *bytes_written = done;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL emberbox::platform::FlushFileData(HANDLE handle) {
  OpenFile* file = Lookup(handle, Use::kLooks);  // a flush changes no status
  if (!file) return FALSE;
  if (FaultAt(FaultPoint::kFlush)) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  if (fdatasync(file->fd()) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
  OpenFile* file = Lookup(handle, Use::kLooks);  // a flush changes no status
  if (!file) return FALSE;
  if (FaultAt(FaultPoint::kFlush)) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  if (fsync(file->fd()) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetFileTime(HANDLE handle, const FILETIME* creation, const FILETIME* last_access,
                 const FILETIME* last_write) {
  OpenFile* file = Lookup(handle);
  if (!file) return FALSE;
  if (!HasWriteAccess(file->access()) && !(file->access() & FILE_WRITE_ATTRIBUTES)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (creation) {
    if (DWORD error = WriteCreationTime(file->fd(), *creation)) {
      SetLastError(error);
      return FALSE;
    }
  }
  if (last_access || last_write) {
    timespec times[2];
    times[0] = last_access ? TimespecFromFileTime(*last_access) : timespec{0, UTIME_OMIT};
    times[1] = last_write ? TimespecFromFileTime(*last_write) : timespec{0, UTIME_OMIT};
    if (futimens(file->fd(), times) != 0) {
      SetLastErrorFromErrno(errno);
      return FALSE;
    }
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* last_access, FILETIME* last_write) {
  OpenFile* file = Lookup(handle, Use::kLooks);
  if (!file) return FALSE;
  if (!creation) {
    // The creation time alone may be kept in an extended attribute: the others are the host's, as the
    // open found them when nothing was done through the handle since.
    struct stat st {};
    if (!file->Status(&st)) {
      SetLastErrorFromErrno(errno);
      return FALSE;
    }
    if (last_access) *last_access = FileTimeFromTimespec(st.st_atim);
    if (last_write) *last_write = FileTimeFromTimespec(st.st_mtim);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  HostFileInfo info;
  if (!ReadHostFileInfo(file->fd(), &info)) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  if (creation) *creation = info.creation;
  if (last_access) *last_access = info.last_access;
  if (last_write) *last_write = info.last_write;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  if (!CloseHandleObject(handle, [](HandleObject* o) { return o->ClosedByCloseHandle(); })) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

const char* emberbox::platform::ReadBackMethodName(ReadBackMethod method) {
  switch (method) {
    case ReadBackMethod::kNone: return "none";
    case ReadBackMethod::kDirectIo: return "direct I/O";
    case ReadBackMethod::kDroppedCache: return "dropped cache";
  }
  return "none";
}

namespace {

// An aligned buffer for O_DIRECT reads.
struct AlignedBuffer {
  explicit AlignedBuffer(size_t size) : size(size), data(static_cast<BYTE*>(std::aligned_alloc(kAlignment, size))) {}
  ~AlignedBuffer() { std::free(data); }
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  static constexpr size_t kAlignment = 4096;  // covers every logical block size in use
  size_t size;
  BYTE* data;
};

// Reads [0, size) of `fd` with pread into `buffer`, comparing it with `fill`. 0 when all matched,
// else the errno of a read (with *mismatch_at unset) or -1 with *mismatch_at set. A direct read that
// the file system refuses on its first call gives EINVAL back untouched, for the caller to fall back.
int CompareRead(int fd, ULONGLONG size, AlignedBuffer& buffer, BYTE fill, ULONGLONG* mismatch_at) {
  ULONGLONG offset = 0;
  while (offset < size) {
    ssize_t n = pread(fd, buffer.data, buffer.size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // the file ended before its size: not what was written
    const size_t useful = static_cast<size_t>(std::min<ULONGLONG>(static_cast<ULONGLONG>(n), size - offset));
    if (FaultAt(FaultPoint::kReadBack) && useful > 0) buffer.data[useful / 2] ^= 0xFF;
    for (size_t i = 0; i < useful; ++i) {
      if (buffer.data[i] != fill) {
        *mismatch_at = offset + i;
        return -1;
      }
    }
    offset += useful;
  }
  return 0;
}

}  // namespace

BOOL emberbox::platform::ReadBackFill(HANDLE handle, BYTE fill_byte, ReadBackMethod* method, ULONGLONG* mismatch_at) {
  if (method) *method = ReadBackMethod::kNone;
  OpenFile* file = Lookup(handle);
  if (!file) return FALSE;
  if (!HasReadAccess(file->access())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct stat st {};
  if (fstat(file->fd(), &st) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  const ULONGLONG size = static_cast<ULONGLONG>(st.st_size);
  // As large as the file, up to a few MiB: a small file costs one page, a large one few reads.
  constexpr ULONGLONG kMostBuffer = 4 << 20;
  AlignedBuffer buffer(static_cast<size_t>(
      std::clamp<ULONGLONG>((size + AlignedBuffer::kAlignment - 1) / AlignedBuffer::kAlignment * AlignedBuffer::kAlignment,
                            AlignedBuffer::kAlignment, kMostBuffer)));
  if (!buffer.data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // Flushed pages are clean and clean pages can be dropped: whatever path the read takes next, it
  // finds nothing of the file cached and goes to the device. A file system that quietly serves
  // O_DIRECT from the cache (ext4 with data=journal does) is covered too.
  if (fdatasync(file->fd()) != 0 && errno != EINVAL) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  posix_fadvise(file->fd(), 0, 0, POSIX_FADV_DONTNEED);
  ULONGLONG mismatch = 0;
  int result = EINVAL;
  // A second descriptor of the same file, opened for direct reads: the handle's own flags stay.
  const std::string self = "/proc/self/fd/" + std::to_string(file->fd());
  const int direct = open(self.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
  if (direct >= 0) {
    result = CompareRead(direct, size, buffer, fill_byte, &mismatch);
    close(direct);
    if (result != EINVAL && method) *method = ReadBackMethod::kDirectIo;
  }
  if (result == EINVAL) {
    // No direct I/O here (some FUSE and network file systems): the dropped cache must do.
    posix_fadvise(file->fd(), 0, 0, POSIX_FADV_DONTNEED);
    result = CompareRead(file->fd(), size, buffer, fill_byte, &mismatch);
    if (method) *method = ReadBackMethod::kDroppedCache;
  }
  if (result == -1) {
    if (mismatch_at) *mismatch_at = mismatch;
    SetLastError(ERROR_CRC);
    return FALSE;
  }
  if (result != 0) {
    SetLastErrorFromErrno(result);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL emberbox::platform::SetFileLength(HANDLE handle, ULONGLONG length) {
  OpenFile* file = Lookup(handle);
  if (!file) return FALSE;
  if (!HasWriteAccess(file->access())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (length > static_cast<ULONGLONG>(INT64_MAX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (ftruncate(file->fd(), static_cast<off_t>(length)) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

namespace {

// The open file of `handle` for a change of its name: it was opened with delete access and its name
// still names it. Null with the last error otherwise.
OpenFile* LookupNamed(HANDLE handle) {
  OpenFile* file = Lookup(handle);
  if (!file) return nullptr;
  if (!HasDeleteAccess(file->access())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (!file->StillNamed()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return file;
}

}  // namespace

BOOL emberbox::platform::MoveOpenFile(HANDLE handle, LPCSTR target) {
  OpenFile* file = LookupNamed(handle);
  if (!file) return FALSE;
  ResolvedFolder folder;
  std::string name;
  const DWORD unusable = target ? ResolveNewName(target, &folder, &name) : ERROR_INVALID_PARAMETER;
  if (unusable) {
    SetLastError(unusable);
    return FALSE;
  }
  Place& place = file->place();
  const std::string host_target = folder.host + "/" + name;
  const DWORD refused = folder.root != place.root               ? ERROR_NOT_SAME_DEVICE
                        : host_target == place.host             ? ERROR_ALREADY_EXISTS
                        : !IsBelow(host_target, folder.root)    ? ERROR_ACCESS_DENIED
                        : FaultAt(FaultPoint::kRename)          ? ERROR_GEN_FAILURE
                                                                : ERROR_SUCCESS;
  if (refused) {
    SetLastError(refused);
    return FALSE;
  }
  if (int error = RenameToNewName(place.folder_fd, place.AtName(), place.host, folder, name)) {
    SetLastError(error == EEXIST ? ERROR_ALREADY_EXISTS : error == EXDEV ? ERROR_NOT_SAME_DEVICE : Win32ErrorFromErrno(error));
    return FALSE;
  }
  place = Place{folder.hold, folder.fd, name, host_target, folder.root};
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL emberbox::platform::DeleteOpenFile(HANDLE handle) {
  OpenFile* file = LookupNamed(handle);
  if (!file) return FALSE;
  if (FaultAt(FaultPoint::kDelete)) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  Place& place = file->place();
  if (unlinkat(place.folder_fd, place.AtName(), 0) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  place.host.clear();
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL emberbox::platform::GetOpenFileStatus(HANDLE handle, struct stat* st) {
  OpenFile* file = Lookup(handle, Use::kLooks);
  if (!file) return FALSE;
  if (!st) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!file->Status(st)) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
