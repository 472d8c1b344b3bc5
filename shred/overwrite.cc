#include "shred/overwrite.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "platform/files/find_file.h"
#include "platform/base/last_error.h"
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

// Writes `block` over the open file from offset 0 to its end and, with `flush`, flushes it. The size is
// read again before every write (the position is where the pass's own writes left it); a read that
// fails fails the pass, for a file whose size is not known has not been written. The whole blocks up to the end go out
// as one vectored write of the same block (the bytes written are those of consecutive writes of it, in
// far fewer system calls); the last part block is one write of its own. False with the last error on
// any failure.
bool WriteOver(HANDLE file, const BYTE* block, bool flush) {
  LONG zero_high = 0;
  if (SetFilePointer(file, 0, &zero_high, FILE_BEGIN) == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) {
    return false;
  }
  ULONGLONG position = 0;
  for (;;) {
    LARGE_INTEGER file_size{};
    if (!GetFileSizeEx(file, &file_size)) return false;
    const ULONGLONG size = static_cast<ULONGLONG>(file_size.QuadPart);
    if (position >= size) break;
    ULONGLONG left = size - position;
    if (left >= kOverwriteBlockSize) {
      ULONGLONG blocks = std::min<ULONGLONG>(left / kOverwriteBlockSize, 1u << 20);
      ULONGLONG written = 0;
      if (!platform::WriteFileRepeated(file, block, kOverwriteBlockSize, static_cast<DWORD>(blocks), &written)) {
        return false;
      }
      position += written;
    } else {
      DWORD written = 0;
      if (!WriteFile(file, block, static_cast<DWORD>(left), &written, nullptr)) return false;
      if (written != left) {
        SetLastError(ERROR_DISK_FULL);
        return false;
      }
      position += written;
    }
  }
  // A pass that only reached the page cache is not a pass: without `flush` the caller flushes it.
  return !flush || platform::FlushFileData(file);
}

}  // namespace

ShredFile::ShredFile(const std::string& path)
    : file_(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr)) {}

bool ShredFile::Pass(BYTE fill_byte, Flush flush) {
  if (!is_open()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  BYTE block[kOverwriteBlockSize];
  std::memset(block, fill_byte, sizeof block);
  bool done = false;
  {
    BusyCursor busy;
    done = WriteOver(file_, block, flush == Flush::kNow);
  }
  if (!done && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
  return done;
}

bool ShredFile::Verify(BYTE fill_byte, platform::ReadBackMethod* method, ULONGLONG* mismatch_at) {
  if (!is_open()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return platform::ReadBackFill(file_, fill_byte, method, mismatch_at);
}

bool ShredFile::TruncateAndDate(const FILETIME& stamp) {
  if (!is_open()) return false;
  const bool cut = platform::SetFileLength(file_, 0);
  const bool dated = SetFileTime(file_, &stamp, &stamp, &stamp);
  return cut && dated;
}

bool ShredFile::Close() {
  if (!is_open()) return true;
  const bool closed = CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  return closed;
}

bool OverwriteFile(const std::string& path, BYTE fill_byte) {
  std::optional<ShredFile> opened;
  {
    BusyCursor busy;
    opened.emplace(path);
  }
  ShredFile& file = *opened;
  if (!file.is_open()) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  bool done = file.Pass(fill_byte);
  DWORD error = GetLastError();
  if (!file.Close() && done) {
    done = false;
    error = GetLastError();
  }
  // The reason outlives the clean-up.
  SetLastError(done ? ERROR_SUCCESS : error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
  return done;
}

bool VerifyFill(const std::string& path, BYTE fill_byte, platform::ReadBackMethod* method, ULONGLONG* mismatch_at) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool matched = platform::ReadBackFill(file, fill_byte, method, mismatch_at);
  const DWORD error = GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return matched;
}

namespace {

// `path` as the find and file calls take it: in the long form when, with `more` characters added, it
// would reach MAX_PATH.
std::string Reachable(std::string path, size_t more) {
  if (path.size() + more >= MAX_PATH && !path.starts_with(kLongPathPrefix)) path.insert(0, kLongPathPrefix);
  return path;
}

}  // namespace

void ExpandFolders(std::string start_folder, std::vector<std::string>& folders, std::vector<std::string>& files,
                   std::vector<UnreadFolder>* unread) {
  if (!start_folder.empty()) {
    if (start_folder.back() != '\\') start_folder += '\\';
    folders.push_back(start_folder);
  }
  for (size_t i = 0; i < folders.size(); ++i) {
    folders[i] = Reachable(std::move(folders[i]), 3);
    const std::string folder = folders[i];  // a copy: the list grows below
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
      // Nothing found at all is an empty drive root; anything else left the folder unread.
      if (unread && GetLastError() != ERROR_FILE_NOT_FOUND) unread->push_back({folders[i], GetLastError()});
      continue;
    }
    do {
      if (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0) continue;
      if (IsFolderToEnter(entry.dwFileAttributes)) {
        folders.push_back(Reachable(folder + entry.cFileName + "\\", 3));
      } else {
        files.push_back(Reachable(folder + entry.cFileName, 0));
      }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
  }
}

}  // namespace emberbox::shred
