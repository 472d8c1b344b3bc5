// Open files: CreateFileA and the calls on its handles, with Win32's results and error codes.
//
// Sharing modes (FILE_SHARE_*) hold between every process that uses the platform. A file's times are
// its POSIX times; a creation time set here is kept in an extended attribute. Handles may be used from
// any thread, one call at a time per handle.
#pragma once

#include "platform/base/windef.h"

struct stat;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;

// Opens or creates a file. Folders cannot be opened (ERROR_ACCESS_DENIED), nor can a read-only file be
// opened for writing or truncated. A link is followed only while its target stays inside the drive;
// with FILE_FLAG_OPEN_REPARSE_POINT it is never followed, and a link cannot be opened at all
// (ERROR_CANT_ACCESS_FILE): a link has no content of its own here. Only regular files are opened: a
// fifo, socket or device (a reparse point, see file_attributes.h) is refused with
// ERROR_CANT_ACCESS_FILE, also when one takes the file's place while it is being opened.
// CREATE_ALWAYS and OPEN_ALWAYS set ERROR_ALREADY_EXISTS when the file existed, else ERROR_SUCCESS.
// The new file's attributes come from the attribute bits of `flags_and_attributes`.
HANDLE CreateFileA(LPCSTR path, DWORD desired_access, DWORD share_mode, void* security_attributes,
                   DWORD creation_disposition, DWORD flags_and_attributes, HANDLE template_file);

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes_to_read, LPDWORD bytes_read, void* overlapped);

// Writes all bytes or fails; *bytes_written tells how many reached the file (less on a short write,
// which fails with ERROR_DISK_FULL or the error met).
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written, void* overlapped);

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD move_method);
DWORD GetFileSize(HANDLE file, LPDWORD size_high);
// The file's size in `size`; FALSE with the last error when it cannot be read.
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
BOOL SetEndOfFile(HANDLE file);

// Flushes the file's data and metadata to the disk.
BOOL FlushFileBuffers(HANDLE file);

// Sets the times that are given (a null pointer leaves that time). Needs write access.
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* last_access, const FILETIME* last_write);
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* last_access, FILETIME* last_write);

// Closes a file, mutex or other handle (FindClose closes find handles).
BOOL CloseHandle(HANDLE handle);

namespace emberbox::platform {

// Writes `count` copies of the `block_size` bytes at `block` at the file's position, exactly as
// `count` WriteFile calls of that block would, but with one system call for many copies (vectored
// writes). Each copy is a fault point of its own (FaultPoint::kWrite). All copies are written or the
// call fails: *bytes_written (optional) tells how many bytes reached the file, and the last error why.
BOOL WriteFileRepeated(HANDLE file, LPCVOID block, DWORD block_size, DWORD count, ULONGLONG* bytes_written);

// Flushes the file's data (not its times) to the disk, as fdatasync does.
BOOL FlushFileData(HANDLE file);

// How ReadBackFill reached the device's bytes.
enum class ReadBackMethod {
  kNone,          // nothing was read
  kDirectIo,      // O_DIRECT with aligned buffers: the page cache was bypassed
  kDroppedCache,  // O_DIRECT was refused: the data was flushed and its cached pages dropped, then read
};
const char* ReadBackMethodName(ReadBackMethod method);  // "direct I/O", "dropped cache"

// Reads the whole content of the open file (opened with read access) back from the device, not from
// the page cache, and checks that every byte is `fill_byte`. The file's data is flushed (fdatasync) and
// its cached pages dropped (posix_fadvise DONTNEED) first; then it is read with O_DIRECT and aligned
// buffers where the file system allows it, and through the emptied cache where it refuses.
// *method (optional) says which was used. TRUE when every byte matched. FALSE with ERROR_CRC when one
// did not, *mismatch_at (optional) giving the offset of the first that differs; FALSE with the error
// of the read otherwise. The file's position is left as it was. Fault point FaultPoint::kReadBack.
BOOL ReadBackFill(HANDLE file, BYTE fill_byte, ReadBackMethod* method, ULONGLONG* mismatch_at);

// The status of the open file (whose device and inode number GetFileInformationByHandle tells as its
// volume and file index): as last read, while nothing was done through the handle since.
BOOL GetOpenFileStatus(HANDLE file, struct stat* st);

// Cuts or extends the open file to `length` bytes, wherever its pointer stands (FileEndOfFileInfo).
// Needs write access.
BOOL SetFileLength(HANDLE file, ULONGLONG length);

// The name of an open file, changed through its handle as FileRenameInfo and FileDispositionInfo do:
// the handle needs DELETE access, which no other open may deny while it lasts (see CreateFileA), so no
// sharing is asked again. Both fail with ERROR_FILE_NOT_FOUND when the file's name no longer names the
// open file (it was moved, deleted or replaced since it was opened), and the handle stays open.
//
// MoveOpenFile moves the file to `target`, a Windows path in an existing folder of the same drive, its
// last name taken as written; an entry already there is never replaced (ERROR_ALREADY_EXISTS), as
// FOF_NEWNAMEONLY moves (shell_file_operation.h). ERROR_NOT_SAME_DEVICE for another drive. Fault point
// FaultPoint::kRename.
BOOL MoveOpenFile(HANDLE file, LPCSTR target);
// DeleteOpenFile removes the file's name from its folder at once; its content goes with its last
// handle. Fault point FaultPoint::kDelete.
BOOL DeleteOpenFile(HANDLE file);

}  // namespace emberbox::platform
