#include "shred/shred_run.h"

#include <sys/stat.h>

#include <chrono>

#include <cctype>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "platform/files/file_system_flush.h"
#include "platform/files/file_time.h"
#include "platform/files/folder_census.h"
#include "platform/base/last_error.h"
#include "platform/files/paths.h"
#include "platform/files/resolution_scope.h"
#include "platform/files/shred_assurance.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell_file_operation.h"
#include "platform/ui/backend.h"
#include "platform/ui/message_box.h"
#include "restore/bin_icon.h"
#include "settings/settings.h"
#include "shred/assurance_summary.h"
#include "shred/overwrite.h"
#include "shred/progress_form.h"
#include "shred/shred_report.h"
#include "store/bin_folders.h"
#include "store/file_services.h"
#include "store/index_file.h"

namespace emberbox::shred {

namespace {

// The working values of a run.
struct RunValues {
  LONG pass_count = 1;
  bool show_progress = true;
  BYTE fill_byte = 0;
  bool delete_files = true;
  bool verify = false;
};

// A link, fifo, socket or device: no content of its own to overwrite, deleted as itself.
bool IsReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A path as a person reads it: without the long form's prefix.
std::string Shown(std::string_view path) {
  if (path.starts_with(kLongPathPrefix)) path.remove_prefix(std::string_view(kLongPathPrefix).size());
  return std::string(path);
}

// The folder without its final backslash, as the shell deletes it and a person reads it.
std::string WithoutBackslash(std::string folder) {
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

// What the progress window shows for each file: with items from the bin, the original path the
// index files pair with the stored path (upper-cased, as the combined index lines are), else the path.
std::vector<std::string> DisplayNames(const std::vector<std::string>& files, bool from_bin) {
  std::vector<std::string> names;
  names.reserve(files.size());
  if (!from_bin) {
    for (const std::string& file : files) names.push_back(Shown(file));
    return names;
  }
  std::vector<std::string> lines;
  for (char drive : store::GetFixedDrives()) {
    const std::string index = store::IndexFilePath(drive);
    store::IndexLines drive_lines;
    if (store::LoadIndexLines(index, &drive_lines)) {  // whatever the index file's date
      for (std::string_view view : drive_lines.lines) {
        lines.push_back(platform::UpperCase(view));
      }
    }
  }
  // The first line that names each path, found by its case-folded text.
  std::unordered_map<std::string, size_t> first_line;
  for (size_t i = 0; i < lines.size(); ++i) first_line.emplace(platform::FoldCase(lines[i]), i);
  for (const std::string& file : files) {
    auto it = first_line.find(platform::FoldCase(file));
    names.push_back(it != first_line.end() && it->second > 0 ? lines[it->second - 1] : Shown(file));
  }
  return names;
}

// The last error, or `fallback` when the call that failed left none.
DWORD LastErrorOr(DWORD fallback) {
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? error : fallback;
}

// Cuts the file to length 0 and dates it 1990-01-01 12:12:12, through `open` when it is open there;
// ERROR_SUCCESS, or why it could not be (the run goes on to the delete either way).
DWORD TruncateAndRedate(const std::string& path, ShredFile* open) {
  FILETIME fixed;
  if (!DosDateTimeToFileTime(kShredDosDate, kShredDosTime, &fixed)) return ERROR_INVALID_PARAMETER;
  if (open) return open->TruncateAndDate(fixed) ? ERROR_SUCCESS : LastErrorOr(ERROR_GEN_FAILURE);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, TRUNCATE_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastErrorOr(ERROR_GEN_FAILURE);
  const DWORD error = SetFileTime(file, &fixed, &fixed, &fixed) ? ERROR_SUCCESS : LastErrorOr(ERROR_GEN_FAILURE);
  CloseHandle(file);
  return error;
}

}  // namespace

std::string ShredQuestion(size_t count) {
  return "Caution: You are about to emberize one or more items.\r\r"
         "Once items are emberized, there is no way to restore them.\r\r"
         "Are you completely sure that you want to permanently delete " +
         std::to_string(count) + " item(s) ?";
}

namespace {

// One entry of the list the run was given, and where its files lie in the run's file list.
struct Item {
  std::string given;  // as the caller gave it
  bool folder = false;
  size_t first = 0, count = 0;        // its files: files[first] to files[first + count - 1]
  std::vector<std::string> folders;    // a folder: itself and its subfolders, breadth-first
  std::vector<UnreadFolder> unread;    // a folder: those of them that could not be read
};

// The work of a run on its items, once the question is answered and the values are known.
class Shredder {
 public:
  Shredder(const RunValues& run, const std::vector<std::string>& files, const std::vector<std::string>& names,
           TFMProgress* progress, ShredReport* report, platform::ShredAssessor* assessor)
      : run_(run), files_(files), names_(names), progress_(progress), report_(report), assessor_(assessor) {}

  // Each returns false when a delete failed and the run must stop.
  // A file given alone is opened once for its passes, its discard, its truncation and its dates.
  bool File(const Item& item) {
    const size_t q = item.first;
    bool special = false;
    std::optional<ShredFile> file;
    if (DWORD error = Overwrite(q, &special, &file)) {
      file.reset();
      if (!Gone(files_[q])) Leave(item, files_[q], error);
      Done(q);
      return true;
    }
    if (run_.delete_files && !Delete(item, q, special, &file)) return false;
    Done(q);
    return true;
  }

  bool Folder(const Item& item) {
    if (Gone(item.folders.front())) {  // given twice, say
      for (size_t i = 0; i < item.count; ++i) Done(item.first + i);
      return true;
    }
    bool whole = true;
    for (const UnreadFolder& folder : item.unread) {
      Leave(item, WithoutBackslash(folder.path), folder.error);
      whole = false;
    }
    // The last passes of the folder's files reach the disk with one flush of each file system of its
    // folders, made before anything of it is truncated or deleted, not with a flush of each file.
    platform::FileSystemFlush later;
    if (run_.pass_count > 0 && !run_.verify) {
      for (const std::string& folder : item.folders) later.Add(folder);
    }
    bool deferred = false;
    std::vector<bool> special(item.count);
    for (size_t i = 0; i < item.count; ++i) {
      bool is_special = false;
      if (DWORD error = Overwrite(item.first + i, &is_special, nullptr, &later, &deferred)) {
        Leave(item, files_[item.first + i], error);
        whole = false;
      }
      special[i] = is_special;
      Done(item.first + i);
    }
    // The passes are done only once flushed: nothing of the folder goes without it.
    if (deferred && !later.Flush()) {
      Leave(item, TopOf(item), LastErrorOr(ERROR_GEN_FAILURE));
      return true;
    }
    if (!whole) return true;
    // Nothing of it goes unless the run saw everything in it: what the folder reading did not show
    // (or what came since) would go unwritten with it.
    const std::string top = TopOf(item);
    ULONGLONG found = 0;
    if (!platform::CountFilesInTree(item.folders.front(), &found)) {
      Leave(item, top, GetLastError());
      return true;
    }
    if (found != item.count) {
      Leave(item, top, ERROR_CANT_ACCESS_FILE);
      return true;
    }
    if (run_.delete_files) {
      for (size_t i = 0; i < item.count; ++i) {
        if (!Delete(item, item.first + i, special[i])) return false;
      }
    }
    for (size_t i = item.folders.size(); i-- > 0;) {
      const std::string folder = WithoutBackslash(item.folders[i]);
      if (!store::ShellDelete(folder)) {
        Leave(item, folder, LastErrorOr(ERROR_GEN_FAILURE));
        return false;
      }
    }
    return true;
  }

  // An item the run did not come to, having stopped.
  void NotReached(const Item& item) { Leave(item, WithoutBackslash(item.given), ERROR_REQUEST_ABORTED); }

 private:
  // True when nothing is at `path` any more: what is not there needs no shredding.
  static bool Gone(const std::string& path) {
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
  }

  // The folder of a folder item, as it is named in the report.
  static std::string TopOf(const Item& item) { return WithoutBackslash(item.folders.front()); }

  void Leave(const Item& item, const std::string& file, DWORD error) {
    report_->left.push_back({item.given, Shown(file), error});
  }

  // Shows file q and overwrites it with every pass, unless it is a link or other special file
  // (`*special`). ERROR_SUCCESS, or why it could not be overwritten. With `kept`, the file stays open
  // there for the steps after the passes; else it is closed after them. With `later`, a last pass
  // that is not read back and lies on a file system of `later` is left for `later` to flush (*deferred);
  // every other pass is flushed before the next.
  DWORD Overwrite(size_t q, bool* special, std::optional<ShredFile>* kept = nullptr,
                  const platform::FileSystemFlush* later = nullptr, bool* deferred = nullptr) {
    const std::string& file = files_[q];
    if (progress_) {
      progress_->LCFile.SetCaption(names_[q]);
      progress_->LCFile.Repaint();
      progress_->PBCurrent.SetPosition(0);
    }
    std::optional<ShredFile> here;
    std::optional<ShredFile>& open = kept ? *kept : here;
    // A file that opens for the run is a plain file that may be written: its attributes need not be
    // read first. What does not open is looked at: a read-only file loses that attribute and is opened
    // again, a link or other special file is deleted as itself, a missing one is told.
    if (run_.pass_count > 0) open.emplace(file);
    if (!open || !open->is_open()) {
      open.reset();
      const DWORD attributes = GetFileAttributesA(file.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrorOr(ERROR_FILE_NOT_FOUND);
      if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(file.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
      *special = IsReparsePoint(attributes);
      if (*special || run_.pass_count <= 0) return ERROR_SUCCESS;
      open.emplace(file);
      if (!open->is_open()) return LastErrorOr(ERROR_GEN_FAILURE);
    }
    const bool defer_last = later && !run_.verify && later->Covers(open->handle());
    for (LONG pass = 1; pass <= run_.pass_count; ++pass) {
      const bool defer = defer_last && pass == run_.pass_count;
      if (!open->Pass(run_.fill_byte, defer ? ShredFile::Flush::kLater : ShredFile::Flush::kNow)) {
        return LastErrorOr(ERROR_GEN_FAILURE);
      }
      if (defer) *deferred = true;
      if (progress_) progress_->PBCurrent.SetPosition(pass);
    }
    if (run_.verify) {
      platform::ReadBackMethod method = platform::ReadBackMethod::kNone;
      if (!open->Verify(run_.fill_byte, &method, nullptr)) return LastErrorOr(ERROR_CRC);
      ++report_->verified;
      if (method == platform::ReadBackMethod::kDirectIo) ++report_->verified_direct;
    }
    // The passes are done only once the file is closed without an error.
    if (!kept && !open->Close()) return LastErrorOr(ERROR_GEN_FAILURE);
    return ERROR_SUCCESS;
  }

  // Whether file q (open as `file`, when given) lies on a device that takes discards; *passes_on says
  // whether its file system passes them on at once.
  bool TakesDiscards(size_t q, ShredFile* file, bool* passes_on) {
    platform::ShredAssessor::Judgement judgement;
    // The drive of an open file is known by its device, judged before the question.
    struct stat st {};
    const bool known = assessor_ && file && platform::GetOpenFileStatus(file->handle(), &st) &&
                       assessor_->JudgeKnownDrive(st.st_dev, &judgement);
    if (!assessor_ ||
        (!known && !assessor_->Judge(files_[q], &judgement, platform::ShredAssessor::Scope::kDriveOnly)) ||
        !judgement.accepts_discards) {
      return false;
    }
    *passes_on = judgement.passes_discards;
    return true;
  }

  // Truncates, re-dates and deletes file q of `item` (open in `kept`, when given: it is closed before
  // the delete); false, with the item left, when the delete fails. The truncation is what hands the
  // overwritten blocks back to a device that takes discards: the file system frees them there, and
  // discards what it frees at once or at its next trim; the report notes it.
  bool Delete(const Item& item, size_t q, bool special, std::optional<ShredFile>* kept = nullptr) {
    const std::string& file = files_[q];
    ShredFile* open = kept && *kept && (*kept)->is_open() ? &**kept : nullptr;
    if (!special) {
      // Only what was overwritten counts as discarded: a pass count of 0 leaves the blocks as they were.
      bool passes_on = false;
      const bool discards = run_.pass_count > 0 && TakesDiscards(q, open, &passes_on);
      const DWORD cut = TruncateAndRedate(file, open);
      if (discards) report_->discards.push_back({Shown(file), cut, cut == ERROR_SUCCESS && passes_on});
    }
    // The file open for the run goes through its handle, then is closed.
    const bool deleted = open ? store::DeleteOpen(open->handle(), file) : store::ShellDelete(file);
    const DWORD error = LastErrorOr(ERROR_GEN_FAILURE);
    if (kept) kept->reset();
    if (deleted) return true;
    Leave(item, file, error);
    return false;
  }

  // File q is done with: the total bar moves, and pending messages are handled now and then (every
  // few hundredths of a second, and after the last file), not after every small file.
  void Done(size_t q) {
    if (progress_) progress_->PBTotal.SetPosition(static_cast<int>(q + 1));
    const auto now = std::chrono::steady_clock::now();
    if (now - handled_ < kMessagesEvery && q + 1 < files_.size()) return;
    platform::ui::ProcessMessages();
    handled_ = now;
  }

  static constexpr std::chrono::milliseconds kMessagesEvery{40};

  const RunValues& run_;
  const std::vector<std::string>& files_;
  const std::vector<std::string>& names_;
  TFMProgress* progress_;
  ShredReport* report_;
  platform::ShredAssessor* assessor_;
  std::chrono::steady_clock::time_point handled_{};  // when messages were last handled
};

}  // namespace

void ShredItems(std::vector<std::string> paths, bool from_bin, const TShredOptions* options, ShredReport* report,
                const ShredRunExtras* extras) {
  if (report) *report = ShredReport();
  if (paths.empty()) return;
  // The folders of the items are resolved once for all of them.
  platform::ResolutionScope resolutions;
  // Reading the items to judge them changes nothing: it may come before the question.
  platform::ShredAssessor assessor;
  ShredReport left;
  const AssuranceSummary assessed = AssessItems(paths, assessor);
  left.assurance = AssuranceSummaryText(assessed);
  if (report) report->assurance = left.assurance;
  if (platform::ui::MessageBoxWithDetail(nullptr, ShredQuestion(paths.size()).c_str(), left.assurance,
                                         kShredQuestionCaption, MB_YESNO | MB_DEFBUTTON2 | MB_SYSTEMMODAL) != IDYES) {
    return;
  }

  // Split: every file entry (a link is never a folder) is an item of its own; each folder is expanded
  // on its own, so that the run knows which files are whose.
  std::vector<Item> items;
  std::vector<std::string> files, folders;
  for (size_t i = 0; i < paths.size(); ++i) {
    std::string& path = paths[i];
    // A folder is one as the judgement before the question found it; one that became a file since
    // fails to be read as a folder, and a file that became a folder fails to be opened: either is left.
    if (assessed.folders[i]) {
      folders.push_back(std::move(path));
    } else {
      Item& item = items.emplace_back();
      item.given = path;
      item.first = files.size();
      item.count = 1;
      files.push_back(std::move(path));
    }
  }
  for (std::string& folder : folders) {
    Item& item = items.emplace_back();
    item.given = folder;
    item.folder = true;
    item.first = files.size();
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    item.folders.push_back(std::move(folder));
    ExpandFolders("", item.folders, files, &item.unread);
    item.count = files.size() - item.first;
  }
  const std::vector<std::string> names = DisplayNames(files, from_bin);

  RunValues run;
  settings::ShredRunSettings stored;
  if (LONG error = settings::ReadShredRunSettings(&stored); error != ERROR_SUCCESS) {
    std::string text = std::string("Nothing was emberized: the options could not be read or stored (") +
                       platform::RegistryErrorMessage(error) + ").";
    MessageBoxA(nullptr, text.c_str(), "Emberbox", MB_OK | MB_ICONERROR);
    return;
  }
  run.pass_count = stored.pass_count;
  run.show_progress = stored.show_progress;
  if (options) {
    run.pass_count = options->Passes;
    run.delete_files = options->DeleteFiles != 0;
    run.fill_byte = options->FillByte;
    run.show_progress = options->ShowProgress != 0;
  }
  run.verify = extras && extras->verify == VerifyPasses::kLastPass;

  std::unique_ptr<TFMProgress> progress;
  if (run.show_progress) {
    progress = std::make_unique<TFMProgress>();
    progress->PBTotal.SetMax(static_cast<int>(files.size()));
    progress->PBCurrent.SetMax(run.pass_count > 0 ? run.pass_count : 0);
    progress->Show();
    platform::ui::ProcessMessages();
  }

  Shredder shredder(run, files, names, progress.get(), &left, &assessor);
  bool stopped = false;
  for (const Item& item : items) {
    if (stopped) {
      shredder.NotReached(item);
    } else {
      stopped = !(item.folder ? shredder.Folder(item) : shredder.File(item));
    }
  }

  if (progress) progress->Hide();
  store::CompactIndexFiles();
  restore::UpdateIcon();
  if (!left.left.empty()) {
    MessageBoxA(nullptr, ShredReportText(left).c_str(), kShredReportCaption, MB_OK | MB_ICONWARNING);
  }
  if (report) *report = std::move(left);
}

}  // namespace emberbox::shred
