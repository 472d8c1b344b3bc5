#include "shred/overwrite.h"

#include <algorithm>
#include <cstring>

#include "platform/file_attributes.h"
#include "platform/file_handle.h"
#include "platform/find_file.h"
#include "platform/last_error.h"
#include "platform/ui/backend.h"

namespace emberbox::shred {

namespace {

// The busy cursor for the life of a pass.
class BusyCursor {
 public:
  BusyCursor() { platform::ui::SetScreenCursor(platform::ui::Cursor::kHourGlass); }
  ~BusyCursor() { platform::ui::SetScreenCursor(platform::ui::Cursor::kDefault); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// A file handle closed when it goes.
class OpenFile {
 public:
  explicit OpenFile(HANDLE handle) : handle_(handle) {}
  ~OpenFile() {
    if (ok()) CloseHandle(handle_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  bool Close() {
    HANDLE h = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(h);
  }

 private:
  HANDLE handle_;
};

// The file's position and size as 64-bit values; false when either cannot be read.
bool PositionAndSize(HANDLE file, ULONGLONG* position, ULONGLONG* size) {
  LONG position_high = 0;
  DWORD position_low = SetFilePointer(file, 0, &position_high, FILE_CURRENT);
  if (position_low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return false;
  DWORD size_high = 0;
  DWORD size_low = GetFileSize(file, &size_high);
  if (size_low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
  *position = (ULONGLONG{static_cast<DWORD>(position_high)} << 32) | position_low;
  *size = (ULONGLONG{size_high} << 32) | size_low;
  return true;
}

}  // namespace

bool OverwriteFile(const std::string& path, BYTE fill_byte) {
  BYTE block[kOverwriteBlockSize];
  std::memset(block, fill_byte, sizeof block);
  BusyCursor busy;
  // No sharing, never created, never through a link.
  OpenFile file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.ok()) return false;
  LONG zero_high = 0;
  if (SetFilePointer(file.get(), 0, &zero_high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != ERROR_SUCCESS) {
    return false;
  }
  // Position and size are read again before every write. The whole blocks up to the end go out as
  // one vectored write of the same block (the bytes written are those of consecutive writes of it,
  // in far fewer system calls); the last part block is one write of its own.
  ULONGLONG position = 0, size = 0;
  while (PositionAndSize(file.get(), &position, &size) && position < size) {
    ULONGLONG left = size - position;
    if (left >= kOverwriteBlockSize) {
      ULONGLONG blocks = std::min<ULONGLONG>(left / kOverwriteBlockSize, 1u << 20);
      if (!platform::WriteFileRepeated(file.get(), block, kOverwriteBlockSize, static_cast<DWORD>(blocks), nullptr)) {
        return false;
      }
    } else {
      DWORD written = 0;
      if (!WriteFile(file.get(), block, static_cast<DWORD>(left), &written, nullptr) || written != left) return false;
    }
  }
  if (position < size) return false;  // the position or the size could not be read
  // A pass that only reached the page cache is not a pass.
  if (!platform::FlushFileData(file.get())) return false;
  return file.Close();
}

void ExpandFolders(std::string start_folder, std::vector<std::string>& folders, std::vector<std::string>& files) {
  if (!start_folder.empty()) {
    if (start_folder.back() != '\\') start_folder += '\\';
    folders.push_back(start_folder);
  }
  for (size_t i = 0; i < folders.size(); ++i) {
    const std::string folder = folders[i];  // a copy: the list grows below
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      if (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0) continue;
      const bool real_folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                               !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
      if (real_folder) {
        folders.push_back(folder + entry.cFileName + "\\");
      } else {
        files.push_back(folder + entry.cFileName);
      }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
  }
}

}  // namespace emberbox::shred
