#include "store/index_file.h"

#include <atomic>
#include <cctype>

#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "platform/files/find_file.h"
#include "platform/base/last_error.h"
#include "platform/base/named_mutex.h"
#include "platform/files/paths.h"
#include "store/bin_folders.h"

namespace emberbox::store {

namespace {


bool IsBlankOrControl(unsigned char c) { return c <= ' ' || c == 0x7F; }

// Reads a whole file through the platform. False when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, IndexLines::Text* text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  bool ok = low != INVALID_FILE_SIZE || GetLastError() == ERROR_SUCCESS;
  if (ok && high == 0) {
    text->bytes.reset(new char[low]);  // not zero-filled first: the read fills it
    DWORD read = 0;
    ok = low == 0 || ReadFile(file, text->bytes.get(), low, &read, nullptr);
    text->size = ok ? read : 0;
  } else {
    ok = false;  // an index of 4 GiB or more is not an index
  }
  CloseHandle(file);
  return ok;
}

std::string LockName(const std::string& index_path) { return "Emberbox index " + platform::FoldCase(index_path); }

std::atomic<std::int64_t> lock_timeout_ms{30000};

}  // namespace

std::vector<std::string_view> SplitIndexText(std::string_view text) {
  std::vector<std::string_view> lines;
  lines.reserve(text.size() / 16 + 1);  // few paths are shorter than that
  ForEachIndexLine(text, [&lines](std::string_view line, size_t, LineBreak) { lines.push_back(line); });
  return lines;
}

bool LoadIndexLines(const std::string& index_path, IndexLines* index) {
  index->lines.clear();
  if (!ReadWholeFile(index_path, &index->text)) return false;
  index->lines = SplitIndexText(std::string_view(index->text.bytes.get(), index->text.size));
  return true;
}

std::string TrimPath(std::string_view path) {
  while (!path.empty() && IsBlankOrControl(static_cast<unsigned char>(path.front()))) path.remove_prefix(1);
  while (!path.empty() && IsBlankOrControl(static_cast<unsigned char>(path.back()))) path.remove_suffix(1);
  return std::string(path);
}

IndexWriteLock::IndexWriteLock(const std::string& index_path) {
  mutex_ = CreateMutexA(nullptr, FALSE, LockName(index_path).c_str());
  held_ = mutex_ && WaitForSingleObject(mutex_, static_cast<DWORD>(lock_timeout_ms.load())) == WAIT_OBJECT_0;
}

std::chrono::milliseconds SetIndexLockTimeout(std::chrono::milliseconds timeout) {
  return std::chrono::milliseconds(lock_timeout_ms.exchange(timeout.count()));
}

IndexWriteLock::~IndexWriteLock() {
  if (held_) ReleaseMutex(mutex_);
  if (mutex_) CloseHandle(mutex_);
}

bool CompactIndexFile(const std::string& index_path) {
  IndexWriteLock lock(index_path);
  if (!lock.held()) return false;
  // Any index file is compacted, even one dated before 1980; a folder of that name is not one.
  DWORD attributes = GetFileAttributesA(index_path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  IndexLines index;
  if (!LoadIndexLines(index_path, &index)) return false;
  const std::vector<std::string_view>& lines = index.lines;

  // The folder is read under the lock, so every item whose pair a send appends is already there.
  std::vector<std::string_view> stored;
  stored.reserve(lines.size() / 2);
  for (size_t i = 0; i + 1 < lines.size(); i += 2) stored.push_back(lines[i + 1]);
  const std::vector<bool> exists = StoredItemsExist(index_path.substr(0, index_path.find_last_of('\\')), stored);
  std::string kept;
  kept.reserve(index.text.size);
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    if (!exists[i / 2]) continue;
    kept += lines[i];
    kept += "\r\n";
    kept += lines[i + 1];
    kept += "\r\n";
  }

  const std::string fresh = index_path + kNewIndexSuffix;
  HANDLE file = CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = (kept.empty() || WriteFile(file, kept.data(), static_cast<DWORD>(kept.size()), &written, nullptr)) &&
            FlushFileBuffers(file);
  CloseHandle(file);
  // The new content is on the disk before it takes the index's name, so a crash leaves the old index or
  // the new one, whole. Whether the rename itself survives a crash does not matter: the old index only
  // holds more pairs whose items are gone, which the next compaction drops.
  ok = ok && MoveFileExA(fresh.c_str(), index_path.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!ok) DeleteFileA(fresh.c_str());
  // A bin left without items is left without the summary of its names too (the rename made it stale
  // anyway): an emptied bin folder holds its index and desktop.ini only.
  if (ok && kept.empty()) {
    DeleteFileA((index_path.substr(0, index_path.find_last_of('\\') + 1) + kNameSummaryFileName).c_str());
  }
  return ok;
}

void CompactIndexFiles() {
  for (char drive : GetFixedDrives()) CompactIndexFile(IndexFilePath(drive));
}

std::int64_t GetStoredItemSize(const std::string& path) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return -1;
  FindClose(find);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

}  // namespace emberbox::store
