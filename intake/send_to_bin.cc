#include "intake/send_to_bin.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>
#include <map>
#include <memory>

#include "intake/confirm_send.h"
#include "intake/stored_names.h"
#include "intake/transfer_data.h"
#include "platform/base/error_report.h"
#include "platform/files/change_stamps.h"
#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "platform/files/file_time.h"
#include "platform/files/paths.h"
#include "platform/files/resolution_scope.h"
#include "platform/shell/shell_file_operation.h"
#include "restore/bin_icon.h"
#include "shred/shred_run.h"
#include "store/bin_folders.h"
#include "store/file_services.h"
#include "store/index_file.h"
#include "store/name_summary.h"
#include "store/pair_writer.h"
#include "store/shred_item.h"

namespace emberbox::intake {

namespace {

constexpr size_t kPathField = 260;
// A path and the two NULs of a one-path list must fit the move's 260-byte buffers.
constexpr size_t kLongestMovedPath = kPathField - 2;

// How long a send holds an index's lock for a run of items (SetSendLease).
std::atomic<std::chrono::milliseconds::rep> lease_ms{50};

std::string Upper(std::string_view text) { return platform::UpperCase(text); }

// The drive part of a path: "C:", "\\server\share", or "".
std::string DrivePart(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  if (path.rfind("\\\\", 0) == 0) {
    size_t server_end = path.find('\\', 2);
    if (server_end == std::string::npos) return path;
    size_t share_end = path.find('\\', server_end + 1);
    return path.substr(0, share_end);
  }
  return "";
}

// The local date and time now, to the two seconds of an MS-DOS time, as a file time read without
// time-zone conversion (the bin's view shows it back the same way).
bool DeletionTime(FILETIME* time) {
  FILETIME now, local;
  GetSystemTimeAsFileTime(&now);
  WORD dos_date, dos_time;
  return FileTimeToLocalFileTime(&now, &local) && FileTimeToDosDateTime(&local, &dos_date, &dos_time) &&
         DosDateTimeToFileTime(dos_date, dos_time, time);
}

// Opens `path` for its stamp and its move, as a file that is moved through its handle: never shared
// for deleting meanwhile. INVALID_HANDLE_VALUE when the item cannot be opened for it (a folder, a
// read-only or locked file, a link: the link is sent, and its target is no part of the send): it then
// moves by its path and keeps its time.
HANDLE OpenToSend(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Stamps open item `file` with the date of deletion; returns its former last-write time in `before`.
bool StampDeletionTime(HANDLE file, FILETIME* before) {
  FILETIME stamp;
  return GetFileTime(file, nullptr, nullptr, before) && DeletionTime(&stamp) &&
         SetFileTime(file, nullptr, nullptr, &stamp);
}

// One bin folder as one send sees it: the names in use, its index's writer, and its summary of names.
//
// The names are learnt once per send, under the index's lock, from the summary when it can be trusted
// (then only what was appended to the index since is read), else from a read of the folder and of the
// whole index. They stay exact while the folder changes by nothing but this send's own moves, which
// its stamps tell: each move is followed by a new reading of them. When another process changed the
// folder, the names still serve (a name taken meanwhile costs a retry of the move), but no summary is
// written from them.
class BinFolder {
 public:
  explicit BinFolder(const std::string& folder)
      : folder_(folder), pairs_(folder + "\\" + store::kIndexFileName), summary_(folder) {}

  ~BinFolder() { Release(); }

  // Sends one item; `last` when it is the last one of this send into this folder: the summary is
  // written after it.
  //
  // The index's lock is held for a lease of items, not taken and dropped for each (SetSendLease).
  void Send(const std::string& path, const std::string& original, bool last) {
    if (!held_) {
      // The shell's message for a failed move is shown once the index's lock is released: every other
      // writer of the index would otherwise wait for the person to close it.
      held_reports_ = std::make_unique<platform::HeldErrorReports>();
      held_ = pairs_.Begin([this](std::string_view name) { names_.Taken(name); },
                           [this](store::IndexMark* mark) { return Learn(mark); });
      if (!held_) {
        Release();
        return;
      }
      lease_began_ = std::chrono::steady_clock::now();
    }
    const bool moved = MoveIn(path, original);
    if (last) Summarise();
    const std::chrono::milliseconds lease(lease_ms.load());
    if (last || !moved || std::chrono::steady_clock::now() - lease_began_ >= lease) Release();
  }

  // Ends the lease (if one is on): the index is closed, its lock released, and the messages held
  // meanwhile shown.
  void Release() {
    pairs_.End();
    held_ = false;
    held_reports_.reset();
  }

 private:
  // Under the lock, before the index is read: the names from a trusted summary (and where the index
  // was read to) made for the index as it still is, else from the folder itself.
  bool Learn(store::IndexMark* mark) {
    store::NameSummary summary;
    if (summary_.Load(&summary, &seen_, &begun_) && pairs_.Holds(summary.index)) {
      names_.Import(summary.used);
      *mark = summary.index;
      exact_ = true;
      return true;
    }
    // The folder's stamps are read after the summary is begun (which may make it) and before the
    // folder is: names that change during the read change the stamps. A folder changed in the same
    // tick of the clock as the summary was begun may change again unseen, so the summary is begun
    // again once the clock has moved on (a few milliseconds) before the folder is read; on a file
    // system whose clock is coarser than that, what is read is not taken for exact.
    exact_ = Spoil() && platform::GetChangeStamps(folder_, &seen_);
    for (int wait = 0; exact_ && !IsSettled(); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      exact_ = wait < kMostSettleWaits && summary_.Begin(&begun_) && platform::GetChangeStamps(folder_, &seen_);
    }
    names_.ReadFolder(folder_);
    return false;
  }

  // Begins the summary once per send: true when it is begun.
  bool Spoil() {
    spoiled_ = spoiled_ || summary_.Begin(&begun_);
    return spoiled_;
  }

  // True when the folder's stamps are older than the summary's beginning: any later change of the
  // folder gives them a later stamp.
  bool IsSettled() const { return seen_.changed < begun_ && seen_.written < begun_; }

  // True while the folder is as the names were learnt from it.
  bool FolderAsSeen() const {
    platform::ChangeStamps now;
    return platform::GetChangeStamps(folder_, &now) && now == seen_;
  }

  // Moves one item into the bin folder with its pair. Nothing is left half-done, whatever moment the
  // process dies at: the pair is written first and the item moved after it; a failed move takes the
  // pair back and gives the item its old last-write time again. The move never replaces an entry: a
  // name found taken (the names were not exact, or a person just put an entry there) is recorded and
  // the next free name tried.
  bool MoveIn(const std::string& path, const std::string& original) {
    if (path.size() > kLongestMovedPath) return false;
    FILETIME before{};
    bool stamped = false, opened = false, moved_in = false;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (;;) {
      const std::string name = names_.Choose(path);
      const std::string target = folder_ + "\\" + name;
      if (target.size() > kLongestMovedPath) break;
      if (!opened) {
        file = OpenToSend(path);
        stamped = file != INVALID_HANDLE_VALUE && StampDeletionTime(file, &before);
        opened = true;
      }
      // A pair naming an entry already there would list that entry as the item until the move is
      // refused: unless the names are exact for the folder as it still is, the name is looked at first
      // (as written; the names tell its other spellings).
      exact_ = exact_ && FolderAsSeen();
      store::NewNameMove moved = store::NewNameMove::kNameTaken;
      if (exact_ || !platform::HasEntryAsWritten(target)) {
        if (!pairs_.Append(original, target)) break;
        moved = file != INVALID_HANDLE_VALUE ? store::MoveOpenToNewName(file, path, target)
                                             : store::ShellMoveToNewName(path, target);
        if (moved != store::NewNameMove::kMoved) pairs_.Retract();
      }
      if (moved == store::NewNameMove::kMoved) {
        names_.Taken(name);
        // The names are exact again for the folder's new stamps, when nothing else changed it before
        // the move. The summary is spoiled at the first move, so that a process killed from here on
        // leaves none that is trusted.
        exact_ = exact_ && Spoil() && platform::GetChangeStamps(folder_, &seen_);
        moved_in = true;
        break;
      }
      if (moved != store::NewNameMove::kNameTaken) break;
      // The names were not what the folder holds: the summary is spoiled, so no later send trusts it.
      names_.Taken(name);
      Spoil();
      exact_ = false;
    }
    if (file != INVALID_HANDLE_VALUE) {
      // A file that stayed gets its old last-write time again.
      if (stamped && !moved_in) SetFileTime(file, nullptr, nullptr, &before);
      CloseHandle(file);
    }
    return moved_in;
  }

  // Writes the summary of the names as they are now, when they are known to be exact. A summary begun
  // in the same tick of the file system's clock as the folder's last change (this send's own move,
  // mostly) would not be trusted: it is begun again once the clock has moved on, which takes a few
  // milliseconds at most; on a file system whose clock is coarser than that, no summary is written.
  void Summarise() {
    if (!exact_ || !FolderAsSeen()) {
      exact_ = false;
      return;
    }
    for (int wait = 0; !IsSettled(); ++wait) {
      if (wait == kMostSettleWaits) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!summary_.Begin(&begun_) || !FolderAsSeen()) return;
    }
    spoiled_ = !summary_.Save(store::NameSummary{.index = pairs_.mark(), .used = names_.Export()}, seen_, begun_);
  }

  static constexpr int kMostSettleWaits = 20;

  const std::string folder_;
  StoredNames names_;
  store::PairWriter pairs_;
  store::NameSummaryFile summary_;
  bool exact_ = false;           // the names are what a read of the folder and the index would give
  bool spoiled_ = false;         // the summary was begun (by this send) and not saved since
  platform::ChangeStamps seen_;  // the folder's stamps they answer to
  std::int64_t begun_ = 0;       // the summary's last beginning, after which `seen_` was read
  bool held_ = false;            // a lease of the index's lock is on
  std::chrono::steady_clock::time_point lease_began_;
  std::unique_ptr<platform::HeldErrorReports> held_reports_;
};

}  // namespace

std::vector<std::string> SplitExportBuffer(const char* buffer, int count) {
  std::vector<std::string> paths;
  if (!buffer || count <= 0) return paths;
  const size_t bound = static_cast<size_t>(count) * kPathField;
  size_t start = 0;
  for (size_t i = 0; i < bound; ++i) {
    if (buffer[i] != '\0') continue;
    paths.emplace_back(buffer + start, i - start);
    if (i + 1 >= bound || buffer[i + 1] == '\0') break;
    start = i + 1;
  }
  return paths;
}

namespace {

// True when `path` names a whole drive ("A:\", "A:", "A:\Docs\.."): never an item to send or shred.
bool IsDriveRoot(const std::string& path) {
  const std::string trimmed = store::TrimPath(path);
  if (trimmed.size() <= 3) return true;
  // Whether a path names its drive's root is a matter of its names alone ("..", ".", trailing dots).
  char letter = 0;
  std::vector<std::string> components;
  return platform::SplitWindowsPath(trimmed, platform::Wildcards::kRefused, &letter, &components) == ERROR_SUCCESS &&
         components.empty();
}

}  // namespace

SendPlan ClassifyPaths(const std::vector<std::string>& paths, const std::vector<std::string>& names, bool mapped) {
  SendPlan plan;
  const std::string fixed = Upper(store::GetFixedDrives());
  const std::string in_bin = std::string(":\\") + store::kBinFolderName + "\\";
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    const std::string drive = DrivePart(path);
    const char letter = drive.empty() ? '\0' : platform::UpperCase(drive[0]);
    // A dropped drive is left alone: on a drive without a bin it would go to the shred run whole.
    if (letter && IsDriveRoot(path)) continue;
    if (letter && std::isalpha(static_cast<unsigned char>(letter)) && fixed.find(letter) != std::string::npos) {
      // Already in a bin, by its name or by another way there (a trailing dot, "..", a link).
      if (Upper(path).compare(1, in_bin.size(), in_bin) == 0 || store::IsInBinFolder(store::TrimPath(path))) continue;
      plan.to_bin.push_back(store::TrimPath(path));
      // A mapping with fewer names than paths leaves the later items under their physical names.
      if (mapped) plan.to_bin_names.push_back(i < names.size() ? names[i] : "");
    } else if (std::isalpha(static_cast<unsigned char>(letter))) {
      // A lettered drive without a bin. "\\" and "2:" are two characters too, but name no drive.
      plan.to_shred.push_back(store::TrimPath(path));
    }
  }
  return plan;
}

bool SendToBin(bool from_list, const std::vector<std::string>& paths, IDataObject* data_object, bool refresh_icon) {
  std::vector<std::string> source, names;
  bool mapped = false;
  if (from_list) {
    source = paths;
  } else {
    if (data_object) ReadTransferData(data_object, &source, &names, &mapped);
  }
  if (source.empty()) return false;

  // The folders of the paths are resolved once for all their items.
  platform::ResolutionScope resolutions;
  SendPlan plan = ClassifyPaths(source, names, mapped);
  if (!plan.to_shred.empty()) shred::ShredItems(plan.to_shred, false, nullptr);
  if (!plan.to_bin.empty() && !from_list && !ConfirmSend(plan.to_bin, plan.to_bin_names)) plan.to_bin.clear();

  // Each bin folder's names in use are learnt once per send (see BinFolder).
  std::map<char, std::unique_ptr<BinFolder>> folders;
  std::map<char, size_t> last_of_drive;  // each bin's summary is written after its last item
  for (size_t i = 0; i < plan.to_bin.size(); ++i) last_of_drive[plan.to_bin[i][0]] = i;
  BinFolder* previous = nullptr;
  for (size_t i = 0; i < plan.to_bin.size(); ++i) {
    const std::string& path = plan.to_bin[i];
    const std::string folder = std::string(1, path[0]) + ":\\" + store::kBinFolderName;
    auto& bin = folders[path[0]];
    if (!bin) bin = std::make_unique<BinFolder>(folder);
    // One lease at a time: "c:" and "C:" are two folders here but one index and one lock.
    if (previous && previous != bin.get()) previous->Release();
    previous = bin.get();
    std::string original = path;
    if (mapped && !store::TrimPath(plan.to_bin_names[i]).empty()) {
      size_t cut = path.find_last_of("\\:");
      original = path.substr(0, cut + 1) + plan.to_bin_names[i];
    }
    bin->Send(path, original, last_of_drive[path[0]] == i);
  }
  if (refresh_icon) restore::UpdateIcon();
  return true;
}

std::chrono::milliseconds SetSendLease(std::chrono::milliseconds lease) {
  return std::chrono::milliseconds(lease_ms.exchange(lease.count()));
}

bool ExtPreparateData(const char* buffer, int count, bool refresh_icon) {
  std::vector<std::string> paths = SplitExportBuffer(buffer, count);
  store::PrepareBinFolders();
  return SendToBin(true, paths, nullptr, refresh_icon);
}

}  // namespace emberbox::intake
