/*
 * Keeps every registered object in one process-wide map, keyed by the object's own address, which
 * is the HANDLE given out. The map owns the objects. Lookups return raw pointers that stay valid
 * until the handle is closed, and closing moves the object out of the map before destroying it.
 */
#include "platform/base/handles.h"

#include <mutex>
#include <unordered_map>

namespace emberbox::platform {

namespace {

struct Table {
  std::mutex mutex;
  std::unordered_map<HANDLE, std::unique_ptr<HandleObject>> objects;
};

Table& TheTable() {
  static Table* table = new Table;  // never destroyed: handles may be closed during exit
  return *table;
}

}  // namespace

HANDLE RegisterHandle(std::unique_ptr<HandleObject> object) {
  Table& table = TheTable();
  // The key is read before the move empties the pointer.
  HANDLE handle = object.get();
  std::lock_guard lock(table.mutex);
  table.objects.emplace(handle, std::move(object));
  return handle;
}

HandleObject* LookupHandleObject(HANDLE handle) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  auto it = table.objects.find(handle);
  return it == table.objects.end() ? nullptr : it->second.get();
}

bool CloseHandleObject(HANDLE handle, bool (*is_kind)(HandleObject*)) {
  std::unique_ptr<HandleObject> doomed;
  Table& table = TheTable();
  {
    std::lock_guard lock(table.mutex);
    auto it = table.objects.find(handle);
    // A handle of another kind stays registered and untouched; the caller only gets false.
    if (it == table.objects.end() || !is_kind(it->second.get())) return false;
    // Because destruction waits until the non-recursive mutex is released, a destructor that
    // itself registers or closes handles does not deadlock on the table.
    doomed = std::move(it->second);
    table.objects.erase(it);
  }
  return true;  // destroyed here, outside the lock
}

}  // namespace emberbox::platform
