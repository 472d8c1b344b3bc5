/*
 * Carries a drop of files into a Windows folder on a drive by handing them to the shell's file
 * operation, moving or copying as asked. Read turns the drop into a Transfer: either the file list
 * and name mapping of this process's own data object, or the local file URLs converted to Windows
 * paths. DropIntoFolder first runs AcceptsFolderDrop, then builds one destination path per source
 * and passes both lists to SHFileOperationA in a single call.
 */
#include "explorer/folder_drop.h"

#include <QMimeData>
#include <QUrl>

#include "explorer/context_menu.h"
#include "intake/transfer_data.h"
#include "platform/files/paths.h"
#include "platform/shell/shell_file_operation.h"
#include "platform/ui/qt/qt_drag.h"
#include "store/bin_folders.h"

namespace emberbox::explorer {

namespace {

// Parallel lists with one entry per item: names[i] belongs to from[i], so Read always sizes names
// to match from.
struct Transfer {
  std::vector<std::string> from;  // Windows paths
  std::vector<std::string> names;  // the name each is to have in the folder ("" for its own)
};

std::string NameOf(const std::string& path) {
  // Cutting at ':' as well as '\' gives "file" for a drive-relative "C:file".
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ParentOf(const std::string& path) {
  // "C:\a" gives "C:", which matches the folder after WithoutTrailingSlash has cut "C:\" to "C:".
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 3 && folder.ends_with('\\')) folder.pop_back();
  if (folder.size() == 3) folder.pop_back();  // "C:\" -> "C:", so that "C:" + "\name" is the root's
  return folder;
}

// Unreadable URLs are skipped, each leaving a line in `errors` when it is not null; the returned
// names are all empty unless the data object carried a mapping.
Transfer Read(const QMimeData& data, std::vector<std::string>* errors) {
  Transfer transfer;
  if (IDataObject* own = platform::ui::qt::DraggedDataObject(data)) {
    // A ShellThread stays alive for the whole read of the data object.
    ShellThread thread;
    bool mapped = false;
    intake::RegisterTransferFormats();
    intake::ReadTransferData(own, &transfer.from, &transfer.names, &mapped);
    own->Release();
    // Without a mapping each item keeps its own name; resizing then fills names with empty
    // strings.
    if (!mapped) transfer.names.clear();
    transfer.names.resize(transfer.from.size());
    return transfer;
  }
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile()) continue;
    const std::string host = url.toLocalFile().toStdString();
    std::string path, error;
    if (platform::HostToWindowsPath(host, &path, &error)) {
      transfer.from.push_back(path);
    } else if (errors) {
      errors->push_back(host + ": " + error);
    }
  }
  transfer.names.resize(transfer.from.size());
  return transfer;
}

}  // namespace

bool AcceptsFolderDrop(const std::string& folder, const QMimeData& data) {
  // An empty folder path or any folder in the bin takes no drop.
  if (folder.empty() || store::IsInBinFolder(folder)) return false;
  if (IDataObject* own = platform::ui::qt::DraggedDataObject(data)) {
    own->Release();
    return true;
  }
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile()) return true;
  }
  return false;
}

bool DropIntoFolder(const std::string& folder, const QMimeData& data, DropMode mode, std::vector<std::string>* errors) {
  if (!AcceptsFolderDrop(folder, data)) return false;
  const Transfer transfer = Read(data, errors);
  const std::string into = WithoutTrailingSlash(folder);
  std::string from_list, to_list;
  for (size_t i = 0; i < transfer.from.size(); ++i) {
    const std::string& from = transfer.from[i];
    const std::string name = transfer.names[i].empty() ? NameOf(from) : transfer.names[i];
    const std::string to = into + "\\" + name;
    // A move onto its own path would ask the shell to move a file onto itself, so that item is
    // skipped.
    if (mode == DropMode::kMove && platform::EqualsIgnoreCase(from, to)) continue;  // already there
    // Skips moving an item whose parent is already this folder when its name stays the same.
    if (mode == DropMode::kMove && platform::EqualsIgnoreCase(ParentOf(from), into) && name == NameOf(from)) continue;
    from_list += from + '\0';
    to_list += to + '\0';
  }
  if (from_list.empty()) return false;
  // The shell wants each list ended by an extra null: two items give "C:\a\0C:\b\0\0", the last
  // null coming from c_str.
  from_list += '\0';
  to_list += '\0';
  SHFILEOPSTRUCTA operation{};
  operation.wFunc = mode == DropMode::kCopy ? FO_COPY : FO_MOVE;
  operation.pFrom = from_list.c_str();
  operation.pTo = to_list.c_str();
  // pTo names one destination per source, which lets a mapped item take a name other than its own.
  operation.fFlags = FOF_MULTIDESTFILES;
  return SHFileOperationA(&operation) == 0;
}

}  // namespace emberbox::explorer
