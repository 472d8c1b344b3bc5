/*
 * Implements the machine-wide window calls on top of the registry listing and the socket
 * transport. Lookups read published entries without contacting the owner; SendMessageA calls the
 * procedure in process when the id's pid is the caller's and otherwise runs one Transact.
 * SHChangeNotify sends a single request to each other process with live windows, then calls its
 * own listeners and the host hook. Last-error values follow directly from the transport outcomes.
 */
#include "platform/windows/windows.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/base/last_error.h"
#include "platform/base/machine.h"
#include "platform/files/paths.h"
#include "platform/windows/other_windows.h"
#include "platform/windows/own_windows.h"
#include "platform/windows/window_transport.h"

using namespace emberbox::platform;
using namespace emberbox::platform::windows;

namespace {

int CopyText(const std::string& text, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // size - 1 leaves room for the NUL: "Explorer" into a 4-byte buffer copies "Exp" and returns 3;
  // size 1 copies nothing and writes only the NUL.
  std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

}  // namespace

std::string emberbox::platform::WindowRegistryFolder() { return MachinePath("windows"); }

HWND FindWindowA(LPCSTR class_name, LPCSTR title) {
  // Returns the first match in the order LiveWindows yields.
  for (const WindowEntry& entry : LiveWindows(WindowRegistryFolder())) {
    if ((!class_name || EqualsIgnoreCase(entry.class_name, class_name)) &&
        (!title || EqualsIgnoreCase(entry.title, title))) {
      return WindowHandle(entry.id);
    }
  }
  return nullptr;
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM data) {
  if (!callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (const WindowEntry& entry : LiveWindows(WindowRegistryFolder())) {
    if (!callback(WindowHandle(entry.id), data)) return FALSE;
  }
  return TRUE;
}

int GetClassNameA(HWND window, LPSTR buffer, int size) {
  WindowEntry entry;
  if (!LookUpWindow(window, &entry)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return CopyText(entry.class_name, buffer, size);
}

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
  WindowEntry entry;
  if (!LookUpWindow(window, &entry)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return CopyText(entry.title, buffer, size);
}

BOOL IsWindow(HWND window) {
  WindowEntry entry;
  return LookUpWindow(window, &entry) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  std::uint64_t id = WindowId(window);
  pid_t pid = WindowProcess(id);
  // A null HWND has id 0 and so pid 0, which this rejects along with ids whose high half casts to
  // a negative pid.
  if (pid <= 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (pid == OwnProcessId()) {
    std::shared_ptr<const WindowProcedure> procedure = OwnProcedure(id);
    if (!procedure) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // Cleared before the procedure runs, so any error the procedure itself sets is what the caller
    // sees.
    SetLastError(ERROR_SUCCESS);
    return Dispatch(*procedure, id, message, wparam, lparam);
  }
  Request request;
  request.kind = kSendMessage;
  request.window = id;
  request.message = message;
  request.wparam = wparam;
  request.lparam = lparam;
  Reply reply;
  switch (Transact(WindowRegistryFolder(), pid, request, true, &reply)) {
    case Outcome::kAnswered: SetLastError(ERROR_SUCCESS); return static_cast<LRESULT>(reply.result);
    case Outcome::kNoWindow: SetLastError(ERROR_INVALID_WINDOW_HANDLE); return 0;
    case Outcome::kTimedOut: SetLastError(ERROR_TIMEOUT); return 0;
  }
  return 0;
}

namespace {

// The process's hook, copied out under the lock so that it runs without it.
class HookSlot {
 public:
  emberbox::platform::ShellChangeHook Get() {
    std::lock_guard lock(mutex_);
    return hook_;
  }
  void Set(emberbox::platform::ShellChangeHook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
  }

 private:
  std::mutex mutex_;
  emberbox::platform::ShellChangeHook hook_;
};

// A function-local static, so the slot is built on first use, with initialization that C++ makes
// safe across threads.
HookSlot& TheShellChangeHook() {
  static HookSlot slot;
  return slot;
}

}  // namespace

void SHChangeNotify(LONG event, UINT flags, LPCVOID item1, LPCVOID item2) {
  Request request;
  request.kind = kShellChange;
  request.message = kShellChangeMessage;
  request.wparam = static_cast<DWORD>(event);
  if ((flags & SHCNF_TYPE) == SHCNF_DWORD) {
    // Items are read through DWORD pointers; for example values 7 and 2 give lParam
    // 0x0000000200000007.
    std::uint64_t first = item1 ? *static_cast<const DWORD*>(item1) : 0;
    std::uint64_t second = item2 ? *static_cast<const DWORD*>(item2) : 0;
    request.lparam = static_cast<std::int64_t>(second << 32 | first);
  }
  std::string folder = WindowRegistryFolder();
  // A set, so a process with several windows gets one request rather than one per window; the
  // caller's own pid is dropped because its listeners are dispatched directly below.
  std::set<pid_t> processes;
  for (const WindowEntry& entry : LiveWindows(folder)) processes.insert(WindowProcess(entry.id));
  processes.erase(OwnProcessId());
  // Saved and restored so the notification leaves the caller's last error as it was, whatever the
  // procedures and transport set.
  DWORD saved = GetLastError();
  for (pid_t pid : processes) {
    Reply reply;
    // Only SHCNF_FLUSH waits for each reply; outcomes are ignored, so a dead or slow process does
    // not stop the remaining ones from being told.
    Transact(folder, pid, request, (flags & SHCNF_FLUSH) != 0, &reply);
  }
  // This process's own listeners are called directly, as its own windows always are.
  for (const auto& [id, procedure] : OwnShellChangeListeners(folder)) Dispatch(*procedure, id, request.message, request.wparam, request.lparam);
  if (emberbox::platform::ShellChangeHook hook = TheShellChangeHook().Get()) hook(event, request.lparam);
  SetLastError(saved);
}

namespace emberbox::platform {

void SetShellChangeHook(ShellChangeHook hook) { TheShellChangeHook().Set(std::move(hook)); }

}  // namespace emberbox::platform
