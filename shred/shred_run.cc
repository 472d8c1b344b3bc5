#include "shred/shred_run.h"

#include <cctype>
#include <memory>
#include <unordered_map>

#include "platform/file_attributes.h"
#include "platform/file_handle.h"
#include "platform/file_time.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/shell_file_operation.h"
#include "platform/ui/backend.h"
#include "platform/ui/message_box.h"
#include "restore/bin_icon.h"
#include "settings/settings.h"
#include "shred/overwrite.h"
#include "shred/progress_form.h"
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
};

bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// What the progress window shows for each file: with items from the bin, the original path the
// index files pair with the stored path (upper-cased, as the combined index lines are), else the path.
std::vector<std::string> DisplayNames(const std::vector<std::string>& files, bool from_bin) {
  if (!from_bin) return files;
  std::vector<std::string> lines;
  for (char drive : store::GetFixedDrives()) {
    const std::string index = store::IndexFilePath(drive);
    store::IndexLines drive_lines;
    if (store::LoadIndexLines(index, &drive_lines)) {  // whatever the index file's date
      for (std::string_view view : drive_lines.lines) {
        std::string& line = lines.emplace_back(view);
        for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
    }
  }
  // The first line that names each path, found by its case-folded text.
  std::unordered_map<std::string, size_t> first_line;
  for (size_t i = 0; i < lines.size(); ++i) first_line.emplace(platform::FoldCase(lines[i]), i);
  std::vector<std::string> names;
  names.reserve(files.size());
  for (const std::string& file : files) {
    auto it = first_line.find(platform::FoldCase(file));
    names.push_back(it != first_line.end() && it->second > 0 ? lines[it->second - 1] : file);
  }
  return names;
}

// Cuts the file to length 0 and dates it 1990-01-01 12:12:12; what cannot be done is left.
void TruncateAndRedate(const std::string& path) {
  FILETIME fixed;
  if (!DosDateTimeToFileTime(kShredDosDate, kShredDosTime, &fixed)) return;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, TRUNCATE_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SetFileTime(file, &fixed, &fixed, &fixed);
  CloseHandle(file);
}

}  // namespace

std::string ShredQuestion(size_t count) {
  return "Caution: You are about to emberize one or more items.\r\r"
         "Once items are emberized, there is no way to restore them.\r\r"
         "Are you completely sure that you want to permanently delete " +
         std::to_string(count) + " item(s) ?";
}

void ShredItems(std::vector<std::string> paths, bool from_bin, const TShredOptions* options) {
  if (paths.empty()) return;
  if (MessageBoxA(nullptr, ShredQuestion(paths.size()).c_str(), kShredQuestionCaption,
                  MB_YESNO | MB_DEFBUTTON2 | MB_SYSTEMMODAL) != IDYES) {
    return;
  }

  // Split: folders (a link is never one) to be expanded, everything else is a file.
  std::vector<std::string> folders, files;
  for (std::string& path : paths) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (!IsLink(attributes) && store::FolderExists(path)) {
      if (path.empty() || path.back() != '\\') path += '\\';
      folders.push_back(std::move(path));
    } else {
      files.push_back(std::move(path));
    }
  }
  if (!folders.empty()) ExpandFolders("", folders, files);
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

  std::unique_ptr<TFMProgress> progress;
  if (run.show_progress) {
    progress = std::make_unique<TFMProgress>();
    progress->PBTotal.SetMax(static_cast<int>(files.size()));
    progress->PBCurrent.SetMax(run.pass_count > 0 ? run.pass_count : 0);
    progress->Show();
    platform::ui::ProcessMessages();
  }

  for (size_t q = 0; q < files.size(); ++q) {
    const std::string& file = files[q];
    DWORD attributes = GetFileAttributesA(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      SetFileAttributesA(file.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    if (progress) {
      progress->LCFile.SetCaption(names[q]);
      progress->LCFile.Repaint();
      progress->PBCurrent.SetPosition(0);
    }
    // A link has no content of its own: it is not overwritten, only deleted.
    const bool link = IsLink(attributes);
    bool failed = false;
    for (LONG pass = 1; !link && pass <= run.pass_count; ++pass) {
      if (!OverwriteFile(file, run.fill_byte)) {
        failed = true;
        break;
      }
      if (progress) progress->PBCurrent.SetPosition(pass);
    }
    if (!failed && run.delete_files) {
      if (!link) TruncateAndRedate(file);
      if (!store::ShellDelete(file)) break;  // later files are neither overwritten nor deleted
    }
    if (progress) progress->PBTotal.SetPosition(static_cast<int>(q + 1));
    platform::ui::ProcessMessages();
  }

  for (size_t i = folders.size(); i-- > 0;) {
    std::string folder = folders[i];
    folder.pop_back();
    if (!store::ShellDelete(folder)) break;
  }

  if (progress) progress->Hide();
  store::CompactIndexFiles();
  restore::UpdateIcon();
}

}  // namespace emberbox::shred
