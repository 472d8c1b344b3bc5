/*
 * Keeps one last-error code per thread, and maps POSIX errno values to Win32 codes and Win32 codes
 * to their message text. Several errno values share one code, so the mapping cannot be reversed.
 * An unlisted errno becomes ERROR_GEN_FAILURE, and a code with no entry gets the generic device
 * message. SetLastErrorFromErrno joins the two steps: it converts, stores and returns the code in
 * one call, so a failing function can set and return it together.
 */
#include "platform/base/last_error.h"

#include <cerrno>

namespace {
// The code is thread-local, so each thread sees only its own failures, and a new thread starts at
// ERROR_SUCCESS.
thread_local DWORD last_error = ERROR_SUCCESS;
}  // namespace

DWORD GetLastError() { return last_error; }
void SetLastError(DWORD error) { last_error = error; }

namespace emberbox::platform {

DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
    // Zero maps to success, so passing an errno of 0 clears the last error.
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    // Permission failures and treating a directory as a file (EISDIR) all read as access denied.
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    // Running out of space and running out of quota both become disk full, and EFBIG below joins
    // them.
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    // A busy resource, a busy executable and a non-blocking call that would have waited (EAGAIN)
    // all become a sharing violation.
    case EBUSY:
    case ETXTBSY:
    case EAGAIN: return ERROR_SHARING_VIOLATION;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    case EIO: return ERROR_GEN_FAILURE;
    case EFBIG: return ERROR_DISK_FULL;
    // Every errno not listed here becomes ERROR_GEN_FAILURE, the same code as EIO; for example,
    // ESPIPE gives ERROR_GEN_FAILURE.
    default: return ERROR_GEN_FAILURE;
  }
}

const char* Win32ErrorMessage(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
    case ERROR_TOO_MANY_OPEN_FILES: return "The system cannot open the file.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory resources are available to process this command.";
    case ERROR_INVALID_DRIVE: return "The system cannot find the drive specified.";
    case ERROR_NOT_SAME_DEVICE: return "The system cannot move the file to a different disk drive.";
    case ERROR_NO_MORE_FILES: return "There are no more files.";
    case ERROR_WRITE_PROTECT: return "The media is write protected.";
    case ERROR_SHARING_VIOLATION:
      return "The process cannot access the file because it is being used by another process.";
    case ERROR_LOCK_VIOLATION:
      return "The process cannot access the file because another process has locked a portion of the file.";
    case ERROR_HANDLE_EOF: return "Reached the end of the file.";
    case ERROR_CRC: return "Data error (cyclic redundancy check).";
    case ERROR_NOT_SUPPORTED: return "The request is not supported.";
    case ERROR_BAD_NETPATH: return "The network path was not found.";
    case ERROR_FILE_EXISTS: return "The file exists.";
    case ERROR_CANNOT_MAKE: return "The directory or file cannot be created.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_DISK_FULL: return "There is not enough space on the disk.";
    case ERROR_INVALID_NAME: return "The filename, directory name, or volume label syntax is incorrect.";
    case ERROR_NEGATIVE_SEEK: return "An attempt was made to move the file pointer before the beginning of the file.";
    case ERROR_DIR_NOT_EMPTY: return "The directory is not empty.";
    case ERROR_ALREADY_EXISTS: return "Cannot create a file when that file already exists.";
    case ERROR_FILENAME_EXCED_RANGE: return "The filename or extension is too long.";
    case ERROR_MORE_DATA: return "More data is available.";
    case ERROR_DIRECTORY: return "The directory name is invalid.";
    case ERROR_REQUEST_ABORTED: return "The request was aborted.";
    case ERROR_CANT_ACCESS_FILE: return "The file cannot be accessed by the system.";
    case ERROR_CANT_RESOLVE_FILENAME: return "The name of the file cannot be resolved by the system.";
    case ERROR_BAD_CONFIGURATION: return "The configuration data for this product is corrupt.";
    // Codes with no entry fall back to one fixed text, so the result is never null, and being a
    // string literal it needs no freeing.
    default: return "A device attached to the system is not functioning.";
  }
}

DWORD SetLastErrorFromErrno(int error) {
  // The errno value is passed in rather than read here, so the caller chooses which saved value is
  // converted.
  DWORD code = Win32ErrorFromErrno(error);
  SetLastError(code);
  return code;
}

}  // namespace emberbox::platform
