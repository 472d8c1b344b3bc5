#include "platform/files/share_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdint>

namespace emberbox::platform {

namespace {

// Ordered so that the usual opens take one run of neighbours: writing alone while denying reads and
// deletes (W, DR, DD), with delete access too (D..DD), reading and writing without sharing (W..DW),
// with delete access too (all), reading while denying writes and deletes (DD, R, DW) or deletes alone
// (DD, R).
enum Slot { kHoldsDelete, kHoldsWrite, kDeniesRead, kDeniesDelete, kHoldsRead, kDeniesWrite, kSlots };

// Far beyond any real data; earlier orders of the slots lay at INT64_MAX - 64 and INT64_MAX - 128, which
// this one keeps clear of, so that an older process still running never reads one slot as another.
constexpr off_t kBase = INT64_MAX - 192;

// Takes shared locks (or with `type` F_WRLCK, an exclusive one) on the slots [first, last).
bool Lock(int fd, Slot first, Slot last, short type = F_RDLCK) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kBase + first;
  lock.l_len = last - first;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// True when a description other than fd's holds one of the slots [first, last).
bool HeldByOther(int fd, Slot first, Slot last) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kBase + first;
  lock.l_len = last - first;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}
bool HeldByOther(int fd, Slot slot) { return HeldByOther(fd, slot, static_cast<Slot>(slot + 1)); }

void UnlockAll(int fd) {
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kBase;
  lock.l_len = 8;
  fcntl(fd, F_OFD_SETLK, &lock);
}

}  // namespace

bool HasReadAccess(DWORD access) { return access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA); }
bool HasWriteAccess(DWORD access) {
  return access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
}
bool HasDeleteAccess(DWORD access) { return access & (DELETE | GENERIC_ALL); }

bool AcquireShareLocks(int fd, DWORD access, DWORD share, int open_flags) {
  const bool read = HasReadAccess(access);
  const bool write = HasWriteAccess(access);
  const bool del = HasDeleteAccess(access);
  const bool deny_read = !(share & FILE_SHARE_READ);
  const bool deny_write = !(share & FILE_SHARE_WRITE);
  const bool deny_delete = !(share & FILE_SHARE_DELETE);

  // An open without data access takes no part in sharing, as on NT.
  if (!read && !write && !del) return true;
  const int mode = open_flags != -1 ? open_flags : fcntl(fd, F_GETFL);
  if (mode < 0 || (mode & O_ACCMODE) == O_WRONLY) return true;

  // The slots to hold, taken as few runs of neighbours as there are.
  bool wanted[kSlots] = {};
  wanted[kHoldsRead] = read;
  wanted[kHoldsWrite] = write;
  wanted[kHoldsDelete] = del;
  wanted[kDeniesRead] = deny_read;
  wanted[kDeniesWrite] = deny_write;
  wanted[kDeniesDelete] = deny_delete;
  // An open that holds every slot conflicts with every other open that takes part in sharing: one
  // exclusive lock over all of them takes them and asks at once. Any other open's shared lock refuses
  // it, and it refuses theirs; their questions find every slot held.
  if (std::all_of(std::begin(wanted), std::end(wanted), [](bool w) { return w; })) {
    return Lock(fd, static_cast<Slot>(0), kSlots, F_WRLCK);
  }
  bool ok = true;
  for (int slot = 0; ok && slot < kSlots;) {
    if (!wanted[slot]) {
      ++slot;
      continue;
    }
    int end = slot;
    while (end < kSlots && wanted[end]) ++end;
    ok = Lock(fd, static_cast<Slot>(slot), static_cast<Slot>(end));
    slot = end;
  }
  // Nobody else holding any slot is the common case, and one question settles it.
  if (ok && HeldByOther(fd, static_cast<Slot>(0), kSlots)) {
    bool conflict = (read && HeldByOther(fd, kDeniesRead)) || (write && HeldByOther(fd, kDeniesWrite)) ||
                    (del && HeldByOther(fd, kDeniesDelete)) || (deny_read && HeldByOther(fd, kHoldsRead)) ||
                    (deny_write && HeldByOther(fd, kHoldsWrite)) ||
                    (deny_delete && HeldByOther(fd, kHoldsDelete));
    ok = !conflict;
  }
  if (!ok) UnlockAll(fd);
  return ok;
}

bool IsDeleteDenied(int folder_fd, const char* name) {
  int fd = openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool denied = HeldByOther(fd, kDeniesDelete);
  close(fd);
  return denied;
}

}  // namespace emberbox::platform
