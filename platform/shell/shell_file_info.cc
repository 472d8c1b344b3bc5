/*
 * Works out how the shell shows a file or a desktop item: a type name, an icon name and that
 * icon's index in the system image list. SHGetFileInfoA either reads a desktop item ID through
 * shell_desktop.h's helpers, or takes the last name of a path and hands it to LookOfName.
 * LookOfName asks the registry's file classes first, then a process-wide MimeDatabase. That
 * database reads shared-mime-info's globs2 once, on first use, and reads each type's XML
 * description only when it is first asked for, caching every answer under its mutex.
 */
#include "platform/shell/shell_file_info.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "platform/base/fault_injection.h"
#include "platform/files/file_attributes.h"
#include "platform/files/paths.h"
#include "platform/base/last_error.h"
#include "platform/shell/shell_desktop.h"
#include "platform/shell/shell_type_registry.h"

namespace emberbox::platform {

namespace {

// The folder where shared-mime-info keeps globs2 and one "type.xml" file per MIME type.
constexpr char kMimeFolder[] = "/usr/share/mime";

std::string Lower(std::string_view s) { return FoldCase(s); }

// shared-mime-info, read once per process: "*.ext" globs to MIME types, and each type's description.
class MimeDatabase {
 public:
  // The object is made on the heap and never deleted, so it lives until the process ends. C++ runs
  // a local static's initializer only once, even when first callers race, so globs2 is read a
  // single time.
  static MimeDatabase& Instance() {
    static MimeDatabase* db = new MimeDatabase;
    return *db;
  }

  // The MIME type for an extension (lowercase, without dot); empty when unknown.
  std::string TypeOf(const std::string& extension) {
    // No lock is taken here: types_ is only read once the constructor has finished.
    auto it = types_.find(extension);
    return it == types_.end() ? std::string() : it->second;
  }

  // The description of a MIME type, its first letter in upper case; empty when unknown.
  std::string CommentOf(const std::string& type) {
    // The lock guards comments_, which is filled on demand from any thread. Empty results are
    // cached too, so a type without a description file is not reopened on every call.
    std::lock_guard lock(mutex_);
    auto it = comments_.find(type);
    if (it != comments_.end()) return it->second;
    std::string comment;
    std::ifstream in(std::string(kMimeFolder) + "/" + type + ".xml");
    std::string line;
    while (std::getline(in, line)) {
      size_t open = line.find("<comment>");
      // Only the untranslated element matches. For example "  <comment>PNG image</comment>" gives
      // open=2, and the text starts at 11, giving "PNG image".
      if (open == std::string::npos) continue;  // "<comment xml:lang=...>" is a translation
      size_t close = line.find("</comment>", open);
      // A description split over several lines is given up on, which leaves the comment empty.
      if (close == std::string::npos) break;
      // 9 is the length of "<comment>".
      comment = line.substr(open + 9, close - open - 9);
      break;
    }
    // For example, "plain text document" becomes "Plain text document".
    if (!comment.empty()) comment[0] = UpperCase(comment[0]);
    comments_.emplace(type, comment);
    return comment;
  }

 private:
  MimeDatabase() {
    std::ifstream in(std::string(kMimeFolder) + "/globs2");
    std::unordered_map<std::string, int> weights;
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      // weight:type:glob[:flags]
      size_t a = line.find(':');
      // Worked example: the line "50:image/png:*.png" gives a=2 and b=12, the type "image/png" and
      // the glob "*.png".
      size_t b = a == std::string::npos ? a : line.find(':', a + 1);
      if (b == std::string::npos) continue;
      std::string glob = line.substr(b + 1);
      // This drops the flags. When there are none, find returns npos and substr keeps the whole
      // glob.
      glob = glob.substr(0, glob.find(':'));
      // Only simple "*.ext" globs are kept: at least one character after the dot and no further
      // wildcard. "*.[ch]" and "README*" are skipped.
      if (glob.size() < 3 || glob[0] != '*' || glob[1] != '.' ||
          glob.find_first_of("*?[", 2) != std::string::npos) {
        continue;
      }
      int weight = std::atoi(line.substr(0, a).c_str());
      std::string extension = Lower(glob.substr(2));
      auto it = weights.find(extension);
      // For each lowercased extension, the highest weight wins. On an equal weight, the first line
      // read is kept.
      if (it == weights.end() || weight > it->second) {
        weights[extension] = weight;
        types_[extension] = line.substr(a + 1, b - a - 1);
      }
    }
  }

  std::unordered_map<std::string, std::string> types_;  // written only while constructing
  std::mutex mutex_;
  std::unordered_map<std::string, std::string> comments_;
};

// "image/png" becomes "image-png", the freedesktop icon name the tests expect.
std::string IconNameOfMimeType(const std::string& type) {
  std::string icon = type;
  std::replace(icon.begin(), icon.end(), '/', '-');
  return icon;
}

}  // namespace

FileLook LookOfName(std::string_view name, bool is_folder) {
  // The folder check comes first, so a folder named "x.txt" is still a "File Folder".
  if (is_folder) return {"File Folder", "folder"};
  size_t dot = name.find_last_of('.');
  // The extension is the text after the last dot, so "a.tar.gz" gives "gz". A name with no dot, or
  // one ending in a dot, is a plain "File" with the generic icon.
  if (dot == std::string_view::npos || dot + 1 == name.size()) return {"File", "text-x-generic"};
  std::string extension(name.substr(dot + 1));
  FileLook look;
  // The MIME lookup uses the lowercased extension, so "PNG" and "png" get one icon. The registry
  // lookup below gets the extension as written.
  std::string mime = MimeDatabase::Instance().TypeOf(Lower(extension));
  look.icon_name = mime.empty() ? "text-x-generic" : IconNameOfMimeType(mime);
  look.type_name = RegisteredTypeName("." + extension);
  if (look.type_name.empty() && !mime.empty()) look.type_name = MimeDatabase::Instance().CommentOf(mime);
  if (look.type_name.empty()) {
    look.type_name = UpperCase(extension) + " File";
  }
  // Capping at 79 leaves room for the NUL in szTypeName's 80 bytes. SHGetFileInfoA copies the name
  // without a terminator and relies on its memset.
  if (look.type_name.size() > 79) look.type_name.resize(79);
  return look;
}

}  // namespace emberbox::platform

using namespace emberbox::platform;

// info may be null when only the return value or the image list handle is wanted. info_size is
// checked only when info is given.
std::uintptr_t SHGetFileInfoA(LPCSTR path, DWORD file_attributes, SHFILEINFOA* info, UINT info_size, UINT flags) {
  if (!path || (info && info_size < sizeof(SHFILEINFOA)) || FaultAt(FaultPoint::kShellInfo)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (flags & SHGFI_PIDL) {
    // An item of the desktop: a namespace class (its registered name and icon) or a Desktop file.
    DesktopItem item = ReadDesktopItem(reinterpret_cast<LPCITEMIDLIST>(path));
    std::string icon = DesktopItemIcon(item);
    if (icon.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (info) {
      // Zeroing first is what NUL-terminates the names copied below. The display name copy is
      // capped at MAX_PATH - 1 bytes.
      std::memset(info, 0, sizeof *info);
      std::string name = DesktopItemName(item);
      if (flags & SHGFI_DISPLAYNAME) std::memcpy(info->szDisplayName, name.data(), std::min<size_t>(name.size(), MAX_PATH - 1));
      if (flags & SHGFI_TYPENAME) std::memcpy(info->szTypeName, "System Folder", 13);
      if (flags & (SHGFI_ICON | SHGFI_SYSICONINDEX)) info->iIcon = SystemIconIndex(icon);
      if (flags & SHGFI_ICON) info->hIcon = CreateNamedIcon(icon);
    }
    // With SHGFI_SYSICONINDEX, the image list handle is the return value; otherwise it is 1.
    if (flags & SHGFI_SYSICONINDEX) return reinterpret_cast<std::uintptr_t>(SystemImageList());
    return 1;
  }
  if (!(flags & SHGFI_USEFILEATTRIBUTES)) {
    file_attributes = GetFileAttributesA(path);
    // A path that does not exist fails, leaving the last error GetFileAttributesA set.
    if (file_attributes == INVALID_FILE_ATTRIBUTES) return 0;
  }
  std::string_view whole(path);
  // The name is what follows the last backslash, slash or colon: "C:\\dir\\a.txt" gives "a.txt",
  // and "C:b.png" gives "b.png".
  size_t cut = whole.find_last_of("\\/:");
  std::string_view name = cut == std::string_view::npos ? whole : whole.substr(cut + 1);
  FileLook look = LookOfName(name, file_attributes & FILE_ATTRIBUTE_DIRECTORY);
  int index = SystemIconIndex(look.icon_name);
  if (info) {
    std::memset(info, 0, sizeof *info);
    if (flags & SHGFI_TYPENAME) std::memcpy(info->szTypeName, look.type_name.data(), look.type_name.size());
    if (flags & SHGFI_DISPLAYNAME) {
      std::memcpy(info->szDisplayName, name.data(), std::min<size_t>(name.size(), MAX_PATH - 1));
    }
    if (flags & (SHGFI_ICON | SHGFI_SYSICONINDEX)) info->iIcon = index;
    if (flags & SHGFI_ICON) info->hIcon = CreateNamedIcon(look.icon_name);
  }
  if (flags & SHGFI_SYSICONINDEX) return reinterpret_cast<std::uintptr_t>(SystemImageList());
  return 1;
}
