#include "restore/drag_staging.h"

#include <cstring>
#include <set>

#include "platform/base/error_report.h"
#include "platform/base/named_mutex.h"
#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "platform/files/find_file.h"
#include "platform/files/paths.h"
#include "restore/restore_items.h"
#include "store/bin_folders.h"
#include "store/file_services.h"
#include "store/index_file.h"
#include "store/pair_writer.h"

namespace emberbox::restore {

namespace {

constexpr char kFromSuffix[] = ".from";
constexpr char kStagingMutexName[] = "Emberbox drag out";

// The machine-wide lock of the staging folders: held by the process whose drag has items staged, from
// the staging until its put-back (or its end), and taken for each put-back. Used on one thread.
struct StagingLock {
  HANDLE mutex = nullptr;
  int held_for_drag = 0;  // waits kept by the staging of this process's drags
};
StagingLock& Lock() {
  static StagingLock lock;
  if (!lock.mutex) lock.mutex = CreateMutexA(nullptr, FALSE, kStagingMutexName);
  return lock;
}
bool TryLock() { return Lock().mutex && WaitForSingleObject(Lock().mutex, 0) == WAIT_OBJECT_0; }
constexpr int kMostFreshNames = 100000;

std::string ParentOf(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string NameOf(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool WriteSmallFile(const std::string& path, const std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size() && FlushFileBuffers(file);
  CloseHandle(file);
  return ok;
}

std::string ReadSmallFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  char buffer[1024];
  DWORD read = 0;
  std::string text;
  if (ReadFile(file, buffer, sizeof buffer, &read, nullptr)) text.assign(buffer, read);
  CloseHandle(file);
  return store::TrimPath(text);
}

// The entries of a folder: (name, is a folder).
std::vector<std::pair<std::string, bool>> Entries(const std::string& folder) {
  std::vector<std::pair<std::string, bool>> entries;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::string name = data.cFileName;
    if (name != "." && name != "..") entries.emplace_back(name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return entries;
}

// Stages one item; the path to offer for it.
std::string StageOne(const store::TShredItem& item) {
  const std::string stored = store::TrimPath(std::string_view(item.StoredPath, strnlen(item.StoredPath, 260)));
  const std::string original = store::TrimPath(std::string_view(item.OriginalPath, strnlen(item.OriginalPath, 260)));
  if (stored.size() < 4 || !store::ItemExists(stored)) return stored;
  const char letter = stored[0];
  const std::string bin = store::BinFolderPath(letter);
  const std::string stored_name = NameOf(stored);
  if (platform::FoldCase(ParentOf(stored)) != platform::FoldCase(bin) || stored_name.empty() ||
      store::IsBinFolderFile(stored_name)) {
    return stored;
  }
  const std::string staging = StagingFolderPath(letter);
  const std::string holder = staging + "\\" + stored_name;
  const std::string staged = TargetInFolder(holder, original);
  if (staged.empty()) return stored;
  if (!store::FolderExists(staging) && !CreateDirectoryA(staging.c_str(), nullptr)) return stored;
  const std::string from = holder + kFromSuffix;
  if (store::ItemExists(holder) || !WriteSmallFile(from, original)) return stored;
  if (!CreateDirectoryA(holder.c_str(), nullptr)) {
    DeleteFileA(from.c_str());
    return stored;
  }
  if (store::ShellMoveToNewName(stored, staged) != store::NewNameMove::kMoved) {
    RemoveDirectoryA(holder.c_str());
    DeleteFileA(from.c_str());
    return stored;
  }
  return staged;
}

// The stored name for `name` ("C1.doc") with counter `n`: "C<n>.doc".
std::string WithCounter(const std::string& name, int n) {
  const size_t dot = name.find_last_of('.');
  return name.substr(0, 1) + std::to_string(n) + (dot == std::string::npos || dot == 0 ? "" : name.substr(dot));
}

// True when every pair of drive `letter`'s index that names `stored_name` has `original` as its original
// path: the item's own pair, left in place. Read under the index's lock.
bool OnlyOwnPairsName(char letter, const std::string& stored_name, const std::string& original) {
  store::IndexLines index;
  if (!store::LoadIndexLines(store::IndexFilePath(letter), &index)) return false;
  for (size_t i = 0; i + 1 < index.lines.size(); i += 2) {
    if (platform::FoldCase(NameOf(store::TrimPath(index.lines[i + 1]))) == platform::FoldCase(stored_name) &&
        platform::FoldCase(store::TrimPath(index.lines[i])) != platform::FoldCase(original)) {
      return false;
    }
  }
  return true;
}

// Puts back the item staged in `holder` (drive `letter`); true when it is back in the bin.
bool PutBackOne(char letter, const std::string& holder) {
  const std::string bin = store::BinFolderPath(letter);
  const std::string stored_name = NameOf(holder);
  const std::string from = holder + kFromSuffix;
  const auto inside = Entries(holder);
  if (inside.empty()) {  // the drop took it
    RemoveDirectoryA(holder.c_str());
    DeleteFileA(from.c_str());
    return false;
  }
  const std::string staged = holder + "\\" + inside.front().first;
  std::string original = ReadSmallFile(from);
  if (original.empty()) original = std::string(1, letter) + ":\\" + inside.front().first;

  // Under the index's lock, so that the names it holds stay as read until the pair is written. Without
  // the lock no pair can be written, and the item stays staged.
  platform::HeldErrorReports held;
  store::PairWriter writer(store::IndexFilePath(letter));
  std::set<std::string> named;
  if (!writer.Begin([&](std::string_view name) { named.insert(platform::FoldCase(name)); })) return false;
  // Its own pair, still there when no compaction ran during the drag, lets it take its name back as it
  // is; a name that any other pair names is not taken. Every other name gets its pair first, and the
  // pair goes again when the move fails.
  store::NewNameMove moved = store::NewNameMove::kNameTaken;
  std::string back_name = stored_name;
  if (named.count(platform::FoldCase(stored_name)) && OnlyOwnPairsName(letter, stored_name, original)) {
    moved = store::ShellMoveToNewName(staged, bin + "\\" + back_name);
  }
  for (int n = 0; moved == store::NewNameMove::kNameTaken && n <= kMostFreshNames; ++n) {
    back_name = n == 0 ? stored_name : WithCounter(stored_name, n);
    const std::string back = bin + "\\" + back_name;
    if (named.count(platform::FoldCase(back_name)) || store::ItemExists(back)) continue;
    if (!writer.Append(original, back)) return false;
    moved = store::ShellMoveToNewName(staged, back);
    if (moved != store::NewNameMove::kMoved) writer.Retract();
  }
  if (moved != store::NewNameMove::kMoved) return false;
  writer.End();
  if (Entries(holder).empty()) {
    RemoveDirectoryA(holder.c_str());
    DeleteFileA(from.c_str());
  }
  return true;
}

}  // namespace

std::string StagingFolderPath(char drive) { return store::BinFolderPath(drive) + "\\" + kStagingFolderName; }

std::vector<std::string> StageForDragOut(const std::vector<store::TShredItem>& items) {
  std::vector<std::string> offered;
  offered.reserve(items.size());
  if (!TryLock()) {  // another process's drag has items staged: offered where they lie
    for (const store::TShredItem& item : items) {
      offered.push_back(store::TrimPath(std::string_view(item.StoredPath, strnlen(item.StoredPath, 260))));
    }
    return offered;
  }
  ++Lock().held_for_drag;
  for (const store::TShredItem& item : items) offered.push_back(StageOne(item));
  return offered;
}

int PutBackStagedItems() {
  if (!TryLock()) return 0;  // another process's drag is running: what is staged is its own
  int put_back = 0;
  for (const char letter : store::GetFixedDrives()) {
    const std::string staging = StagingFolderPath(letter);
    if (!store::FolderExists(staging)) continue;
    for (const auto& [name, is_folder] : Entries(staging)) {
      const std::string path = staging + "\\" + name;
      if (is_folder) {
        if (PutBackOne(letter, path)) ++put_back;
      } else if (name.ends_with(kFromSuffix) && !store::ItemExists(path.substr(0, path.size() - 5))) {
        DeleteFileA(path.c_str());  // written just before a crash, before its item was staged
      }
    }
    if (Entries(staging).empty()) RemoveDirectoryA(staging.c_str());
  }
  // This put-back, and the drags whose items it put back, let go of the lock.
  for (StagingLock& lock = Lock(); lock.held_for_drag > 0; --lock.held_for_drag) ReleaseMutex(lock.mutex);
  ReleaseMutex(Lock().mutex);
  return put_back;
}

}  // namespace emberbox::restore
