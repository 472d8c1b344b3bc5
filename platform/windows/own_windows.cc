#include "platform/windows/own_windows.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "platform/base/descriptor_io.h"
#include "platform/base/last_error.h"
#include "platform/base/machine.h"

namespace emberbox::platform::windows {

namespace {

constexpr std::size_t kMaxClassName = 256;

struct Window {
  std::string class_name;
  std::string title;
  std::string folder;  // the registry the window is published in
  std::shared_ptr<const WindowProcedure> procedure;
  bool listens = false;
  std::uint64_t parent = 0;  // a child window's; a child is published nowhere (its folder is empty)
};

struct Listener {
  std::string folder;
  int fd = -1;
  bool retired = false;  // to be closed by the serving thread, which alone closes listeners
};

struct ProcessWindows {
  std::mutex mutex;  // guards everything below; never held while a procedure runs
  pid_t pid = getpid();
  std::uint32_t next_counter = 0;
  std::map<std::uint64_t, Window> windows;
  std::vector<Listener> listeners;
  int wake_fd = -1;
  bool serving = false;
  bool event_loop = false;  // an event loop of the process serves the listeners (ServeFromEventLoop)
  std::atomic<bool> serving_started{false};  // the serving thread runs our code (see EnsureListener)
  // Held while any window procedure of the process runs.
  std::recursive_mutex dispatch;
};

ProcessWindows* process_windows = nullptr;
std::once_flag process_windows_once;

// A forked child has none of its parent's windows and no serving thread: it starts afresh, and closes
// its copies of the parent's sockets so that they do not keep the parent's windows looking alive.
void BeforeFork() { process_windows->mutex.lock(); }
void AfterForkInParent() { process_windows->mutex.unlock(); }
void AfterForkInChild() {
  ProcessWindows* parent = process_windows;
  for (const Listener& listener : parent->listeners) CloseDescriptor(listener.fd);
  CloseDescriptor(parent->wake_fd);
  process_windows = new ProcessWindows;  // the parent's copy stays behind: its locks may be held
}

// Removes the registry entries of this process when it exits normally.
void AtExit() {
  ProcessWindows* state = process_windows;
  if (!state || state->pid != getpid() || !state->mutex.try_lock()) return;
  for (const auto& [id, window] : state->windows) unlink((window.folder + "/" + WindowFileName(id)).c_str());
  for (const Listener& listener : state->listeners) {
    if (!listener.retired) unlink((listener.folder + "/" + SocketName(state->pid)).c_str());
  }
  state->mutex.unlock();
}

ProcessWindows& Process() {
  std::call_once(process_windows_once, [] {
    process_windows = new ProcessWindows;
    pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
    std::atexit(AtExit);
  });
  return *process_windows;
}

// Serves one connection: reads its request, hands it to the window procedures, answers.
void Serve(int connection, const std::string& folder) {
  Request request;
  if (!ReadRequest(connection, &request)) return;
  WindowProcedures targets;
  if (request.kind == kSendMessage) {
    ProcessWindows& state = Process();
    std::lock_guard lock(state.mutex);
    auto it = state.windows.find(request.window);
    if (it != state.windows.end() && it->second.folder == folder) targets.emplace_back(it->first, it->second.procedure);
  } else {
    targets = OwnShellChangeListeners(folder);
  }
  Reply reply;
  if (request.kind == kSendMessage && targets.empty()) reply.status = kNoSuchWindow;
  for (const auto& [id, procedure] : targets) {
    try {
      reply.result = Dispatch(*procedure, id, request.message, request.wparam, request.lparam);
    } catch (...) {
      reply.result = 0;  // a procedure's failure must not end the serving of the process's windows
    }
  }
  WriteReply(connection, reply);
}

void ServingThread(ProcessWindows* state) {
  // Refilled under the lock each round, never freed between rounds: while idle the thread allocates
  // only under the lock that a fork takes, so a child never inherits the allocator mid-call (glibc's
  // malloc is safe across fork anyway; AddressSanitizer's has no fork handlers).
  std::vector<pollfd> waits;
  std::vector<std::string> folders;
  state->serving_started = true;
  state->serving_started.notify_all();
  for (;;) {
    {
      std::lock_guard lock(state->mutex);
      std::erase_if(state->listeners, [](const Listener& listener) {
        if (listener.retired) close(listener.fd);
        return listener.retired;
      });
      waits.clear();
      folders.clear();
      waits.push_back({state->wake_fd, POLLIN, 0});
      folders.emplace_back();
      for (const Listener& listener : state->listeners) {
        waits.push_back({listener.fd, POLLIN, 0});
        folders.push_back(listener.folder);
      }
    }
    if (poll(waits.data(), waits.size(), -1) < 0) continue;
    if (waits[0].revents & POLLIN) {
      std::uint64_t count;
      if (read(state->wake_fd, &count, sizeof count) < 0) {
        // Nothing was pending after all.
      }
    }
    for (std::size_t i = 1; i < waits.size(); ++i) {
      if (!(waits[i].revents & POLLIN)) continue;
      for (;;) {
        int connection = AcceptConnection(waits[i].fd);
        if (connection < 0) break;
        Serve(connection, folders[i]);
        close(connection);
      }
    }
  }
}

void WakeServingThread(ProcessWindows& state) {
  std::uint64_t one = 1;
  if (write(state.wake_fd, &one, sizeof one) < 0) {
    // The counter is full: the thread has a wake-up pending anyway.
  }
}

// Creates the registry folder when missing. False, with the last error, when it cannot.
bool EnsureRegistryFolder(const std::string& folder) {
  std::string error;
  if (!EnsureMachineHome(&error)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

// Makes sure this process serves messages in `folder`; called with state.mutex held. Entries left there
// by an earlier process with this pid are removed first. False, with the last error, on failure.
bool EnsureListener(ProcessWindows& state, const std::string& folder) {
  for (const Listener& listener : state.listeners) {
    if (listener.folder == folder && !listener.retired) return true;
  }
  if (!EnsureRegistryFolder(folder)) return false;
  if (state.wake_fd < 0) {
    state.wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state.wake_fd < 0) {
      SetLastErrorFromErrno(errno);
      return false;
    }
  }
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::uint64_t id = ParseWindowFileName(entry->d_name);
      if (id && WindowProcess(id) == state.pid) unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
  }
  std::string socket_path = folder + "/" + SocketName(state.pid);
  unlink(socket_path.c_str());
  int fd = ListenForRequests(folder, state.pid);
  if (fd < 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  // A machine this process no longer has windows on is not served any more.
  for (Listener& listener : state.listeners) {
    bool in_use = std::any_of(state.windows.begin(), state.windows.end(),
                              [&](const auto& entry) { return entry.second.folder == listener.folder; });
    if (!in_use && !listener.retired) {
      unlink((listener.folder + "/" + SocketName(state.pid)).c_str());
      listener.retired = true;
    }
  }
  state.listeners.push_back({folder, fd, false});
  if (state.event_loop) return true;  // the loop watches ListeningDescriptors()
  if (!state.serving) {
    std::thread(ServingThread, &state).detach();
    state.serving = true;
    // A new thread's start allocates and frees inside the threads library; a fork in the middle of it
    // would leave the child an allocator lock that nobody releases (with glibc's malloc fork is safe;
    // AddressSanitizer's allocator has no fork handlers). So the thread is waited for.
    state.serving_started.wait(false);
  }
  WakeServingThread(state);
  return true;
}

// Writes the window's registry file: a temporary file renamed into place, so readers see all or nothing.
bool PublishWindow(const std::string& folder, std::uint64_t id, const Window& window) {
  std::string path = folder + "/" + WindowFileName(id);
  std::string temporary = folder + "/tmp-" + WindowFileName(id);
  std::string content = window.class_name + '\0' + window.title;
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  int error = 0;
  bool written = WriteAll(fd, content.data(), content.size(), nullptr, &error);
  close(fd);
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    if (written) error = errno;
    unlink(temporary.c_str());
    SetLastErrorFromErrno(error ? error : ENOSPC);
    return false;
  }
  return true;
}

}  // namespace

pid_t OwnProcessId() { return Process().pid; }

std::shared_ptr<const WindowProcedure> OwnProcedure(std::uint64_t id) {
  ProcessWindows& state = Process();
  std::lock_guard lock(state.mutex);
  auto it = state.windows.find(id);
  return it == state.windows.end() ? nullptr : it->second.procedure;
}

LRESULT Dispatch(const WindowProcedure& procedure, std::uint64_t id, UINT message, WPARAM wparam, LPARAM lparam) {
  std::lock_guard lock(Process().dispatch);
  return procedure(WindowHandle(id), message, wparam, lparam);
}

std::vector<WindowEntry> OwnWindows(const std::string& folder) {
  std::vector<WindowEntry> own;
  ProcessWindows& state = Process();
  std::lock_guard lock(state.mutex);
  for (const auto& [id, window] : state.windows) {
    if (window.folder == folder) own.push_back({id, window.class_name, window.title});
  }
  return own;
}

bool LookUpOwnWindow(std::uint64_t id, WindowEntry* entry) {
  ProcessWindows& state = Process();
  std::lock_guard lock(state.mutex);
  auto it = state.windows.find(id);
  if (it == state.windows.end()) return false;
  entry->id = id;
  entry->class_name = it->second.class_name;
  entry->title = it->second.title;
  return true;
}

WindowProcedures OwnShellChangeListeners(const std::string& folder) {
  WindowProcedures own;
  ProcessWindows& state = Process();
  std::lock_guard lock(state.mutex);
  for (const auto& [id, window] : state.windows) {
    if (window.listens && window.folder == folder) own.emplace_back(id, window.procedure);
  }
  return own;
}

}  // namespace emberbox::platform::windows

namespace emberbox::platform {

using namespace windows;

bool ServeFromEventLoop() {
  ProcessWindows& state = Process();
  std::lock_guard lock(state.mutex);
  if (state.serving) return false;
  state.event_loop = true;
  return true;
}

std::vector<int> ListeningDescriptors() {
  ProcessWindows& state = Process();
  std::lock_guard lock(state.mutex);
  std::vector<int> fds;
  if (!state.event_loop) return fds;
  for (const Listener& listener : state.listeners) fds.push_back(listener.fd);
  return fds;
}

void ServeWaitingRequests(int descriptor) {
  ProcessWindows& state = Process();
  std::string folder;
  bool retired = true;
  {
    std::lock_guard lock(state.mutex);
    for (const Listener& listener : state.listeners) {
      if (listener.fd == descriptor) {
        folder = listener.folder;
        retired = listener.retired;
      }
    }
  }
  for (;;) {
    int connection = AcceptConnection(descriptor);
    if (connection < 0) break;
    if (!retired) Serve(connection, folder);
    close(connection);
  }
}

HWND CreateTopLevelWindow(std::string class_name, std::string title, WindowProcedure procedure) {
  if (class_name.empty() || class_name.size() > kMaxClassName || class_name.find('\0') != std::string::npos ||
      title.find('\0') != std::string::npos || !procedure) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string folder = WindowRegistryFolder();
  ProcessWindows& state = Process();
  std::lock_guard lock(state.mutex);
  if (!EnsureListener(state, folder)) return nullptr;
  if (state.next_counter == 0) {
    // A random start, so that this process's windows never take the ids of a dead one with its pid.
    state.next_counter = static_cast<std::uint32_t>(std::random_device{}() & 0x7FFFFFFF) | 1;
  }
  std::uint64_t id = static_cast<std::uint64_t>(state.pid) << 32 | state.next_counter++;
  Window window{std::move(class_name), std::move(title), folder,
                std::make_shared<const WindowProcedure>(std::move(procedure)), false};
  if (!PublishWindow(folder, id, window)) return nullptr;
  state.windows.emplace(id, std::move(window));
  SetLastError(ERROR_SUCCESS);
  return WindowHandle(id);
}

HWND CreateChildWindow(HWND parent, WindowProcedure procedure) {
  ProcessWindows& state = Process();
  std::lock_guard lock(state.mutex);
  auto owner = state.windows.find(WindowId(parent));
  if (owner == state.windows.end() || !procedure) {
    SetLastError(owner == state.windows.end() ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (state.next_counter == 0) state.next_counter = static_cast<std::uint32_t>(std::random_device{}() & 0x7FFFFFFF) | 1;
  std::uint64_t id = static_cast<std::uint64_t>(state.pid) << 32 | state.next_counter++;
  state.windows.emplace(id, Window{"", "", "", std::make_shared<const WindowProcedure>(std::move(procedure)), false,
                                   owner->first});
  SetLastError(ERROR_SUCCESS);
  return WindowHandle(id);
}

HWND CreateDetachedWindow(WindowProcedure procedure) {
  if (!procedure) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ProcessWindows& state = Process();
  std::lock_guard lock(state.mutex);
  if (state.next_counter == 0) state.next_counter = static_cast<std::uint32_t>(std::random_device{}() & 0x7FFFFFFF) | 1;
  std::uint64_t id = static_cast<std::uint64_t>(state.pid) << 32 | state.next_counter++;
  state.windows.emplace(id, Window{"", "", "", std::make_shared<const WindowProcedure>(std::move(procedure)), false, 0});
  SetLastError(ERROR_SUCCESS);
  return WindowHandle(id);
}

BOOL SetWindowTitle(HWND window, std::string title) {
  if (title.find('\0') != std::string::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ProcessWindows& state = Process();
  std::lock_guard lock(state.mutex);
  auto it = state.windows.find(WindowId(window));
  if (it == state.windows.end()) {
    SetLastError(IsWindow(window) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Window changed = it->second;
  changed.title = std::move(title);
  if (!PublishWindow(changed.folder, it->first, changed)) return FALSE;
  it->second = std::move(changed);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL ListenForShellChanges(HWND window) {
  ProcessWindows& state = Process();
  std::lock_guard lock(state.mutex);
  auto it = state.windows.find(WindowId(window));
  if (it == state.windows.end()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  it->second.listens = true;
  return TRUE;
}

}  // namespace emberbox::platform

using namespace emberbox::platform;
using namespace emberbox::platform::windows;

HWND GetParent(HWND window) {
  ProcessWindows& state = Process();
  std::lock_guard lock(state.mutex);
  auto it = state.windows.find(WindowId(window));
  if (it == state.windows.end() || it->second.parent == 0) {
    SetLastError(it == state.windows.end() ? ERROR_INVALID_WINDOW_HANDLE : ERROR_SUCCESS);
    return nullptr;
  }
  return WindowHandle(it->second.parent);
}

BOOL DestroyWindow(HWND window) {
  std::uint64_t id = WindowId(window);
  ProcessWindows& state = Process();
  std::shared_ptr<const WindowProcedure> procedure;
  {
    std::lock_guard lock(state.mutex);
    auto it = state.windows.find(id);
    if (it != state.windows.end()) {
      if (!it->second.folder.empty()) unlink((it->second.folder + "/" + WindowFileName(id)).c_str());
      procedure = std::move(it->second.procedure);
      state.windows.erase(it);
    }
  }
  if (!procedure) {
    SetLastError(IsWindow(window) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Dispatch(*procedure, id, WM_DESTROY, 0, 0);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
