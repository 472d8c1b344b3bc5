/*
 * Keeps the process-wide system image list as a vector of icon names plus a name-to-index map,
 * both guarded by one mutex. It also hands out icon handles that each wrap a single name.
 * SystemIconIndex grows the list the first time it sees a name. ImageList_ReplaceIcon writes the
 * name carried by a CreateNamedIcon handle into a slot or appends it. The list's handle is the
 * list's own address, so the exported functions accept only that one handle.
 */
#include "platform/shell/image_list.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/handles.h"
#include "platform/base/last_error.h"

namespace emberbox::platform {

namespace {

class NamedIcon : public HandleObject {
 public:
  explicit NamedIcon(std::string name) : name(std::move(name)) {}
  std::string name;
};

struct ImageList {
  std::mutex mutex;
  // Slots 1 and 2 repeat the document icon so the fixed folder indices 3 and 4 line up; the map
  // points the document name at slot 0.
  std::vector<std::string> names{"text-x-generic", "text-x-generic", "text-x-generic", "folder", "folder-open"};
  std::unordered_map<std::string, int> index;

  ImageList() {
    index.emplace("text-x-generic", kDocumentIconIndex);
    index.emplace("folder", kClosedFolderIconIndex);
    index.emplace("folder-open", kOpenFolderIconIndex);
  }
};

ImageList& TheList() {
  // Never deleted, so the list stays valid for callers that run during static destruction.
  static ImageList* list = new ImageList;
  return *list;
}

}  // namespace

HIMAGELIST SystemImageList() { return &TheList(); }

int SystemIconIndex(std::string_view name) {
  ImageList& list = TheList();
  std::lock_guard lock(list.mutex);
  // A new name gets the current size as its index and lands at the end: after the five fixed
  // slots, the first new name gets 5.
  auto [it, added] = list.index.emplace(std::string(name), static_cast<int>(list.names.size()));
  if (added) list.names.emplace_back(name);
  return it->second;
}

std::string SystemIconName(int index) {
  ImageList& list = TheList();
  std::lock_guard lock(list.mutex);
  if (index < 0 || static_cast<size_t>(index) >= list.names.size()) return {};
  return list.names[static_cast<size_t>(index)];
}

HICON CreateNamedIcon(std::string_view name) {
  return RegisterHandle(std::make_unique<NamedIcon>(std::string(name)));
}

std::string NamedIconName(HICON icon) {
  NamedIcon* named = LookupHandle<NamedIcon>(icon);
  return named ? named->name : std::string();
}

}  // namespace emberbox::platform

using namespace emberbox::platform;

int ImageList_GetImageCount(HIMAGELIST handle) {
  if (handle != SystemImageList()) return -1;
  ImageList& list = *static_cast<ImageList*>(handle);
  std::lock_guard lock(list.mutex);
  return static_cast<int>(list.names.size());
}

int ImageList_ReplaceIcon(HIMAGELIST handle, int index, HICON icon) {
  std::string name = NamedIconName(icon);
  // An unknown list, or a handle that is not a live named icon (empty name), gives -1.
  if (handle != SystemImageList() || name.empty()) return -1;
  ImageList& list = *static_cast<ImageList*>(handle);
  std::lock_guard lock(list.mutex);
  if (index == -1) {
    // Only the names vector changes here; the map keeps its entries, and SystemIconIndex answers
    // from the map alone.
    list.names.push_back(name);
    return static_cast<int>(list.names.size() - 1);
  }
  if (index < 0 || static_cast<size_t>(index) >= list.names.size()) return -1;
  list.names[static_cast<size_t>(index)] = name;
  return index;
}

BOOL DestroyIcon(HICON icon) {
  // Fails for any handle that is not a live named icon, including one already destroyed.
  if (!CloseHandleOf<NamedIcon>(icon)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
