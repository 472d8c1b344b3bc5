#include "platform/windows/windows.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/base/machine.h"
#include "platform/files/paths.h"

using namespace emberbox::platform;

namespace {

static_assert(sizeof(HWND) == sizeof(std::uint64_t), "an HWND carries a 64-bit window id");

using Clock = std::chrono::steady_clock;

// What a window file may hold at most; anything larger is not a window file.
constexpr off_t kMaxWindowFileSize = 1 << 20;
constexpr std::size_t kMaxClassName = 256;
// How long the serving thread waits for a request on a connection it accepted.
constexpr auto kRequestWait = std::chrono::milliseconds(1000);

std::atomic<std::int64_t> send_timeout_ms{kDefaultSendMessageTimeout.count()};

// The messages on a process's socket: one request per connection, answered by one reply.
constexpr std::uint32_t kMagic = 0x31574245;  // "EBW1"
enum RequestKind : std::uint32_t { kSendMessage = 1, kShellChange = 2 };
enum ReplyStatus : std::uint32_t { kHandled = 0, kNoSuchWindow = 1 };

struct Request {
  std::uint32_t magic = kMagic;
  std::uint32_t kind = 0;
  std::uint64_t window = 0;
  std::uint32_t message = 0;
  std::uint32_t reserved = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
};

struct Reply {
  std::uint32_t magic = kMagic;
  std::uint32_t status = kHandled;
  std::int64_t result = 0;
};

std::uint64_t WindowId(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }
HWND WindowHandle(std::uint64_t id) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }
pid_t WindowProcess(std::uint64_t id) { return static_cast<pid_t>(id >> 32); }

std::string WindowFileName(std::uint64_t id) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.window", static_cast<unsigned long long>(id));
  return name;
}

// The window id in a window file's name; 0 when the name is not one.
std::uint64_t ParseWindowFileName(const char* name) {
  if (std::strlen(name) != 23 || std::strcmp(name + 16, ".window") != 0) return 0;
  std::uint64_t id = 0;
  for (int i = 0; i < 16; ++i) {
    char c = name[i];
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return 0;
    id = id << 4 | static_cast<unsigned>(digit);
  }
  return WindowProcess(id) > 0 ? id : 0;
}

std::string SocketName(pid_t pid) { return std::to_string(pid) + ".sock"; }

// The pid in a socket's name; 0 when the name is not one.
pid_t ParseSocketName(const std::string& name) {
  if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".sock") != 0) return 0;
  pid_t pid = 0;
  for (std::size_t i = 0; i + 5 < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || pid > 100000000) return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

bool SameText(std::string_view a, std::string_view b) { return EqualsIgnoreCase(a, b); }

void CloseDescriptor(int fd) {
  if (fd >= 0) close(fd);
}

// The address of the socket of process `pid` in `folder`. When the path does not fit into sun_path the
// folder is opened and reached through /proc/self/fd, which the address keeps open.
class SocketAddress {
 public:
  SocketAddress(const std::string& folder, pid_t pid) {
    std::string path = folder + "/" + SocketName(pid);
    if (path.size() >= sizeof address_.sun_path) {
      folder_fd_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (folder_fd_ < 0) return;
      path = "/proc/self/fd/" + std::to_string(folder_fd_) + "/" + SocketName(pid);
    }
    address_.sun_family = AF_UNIX;
    std::memcpy(address_.sun_path, path.c_str(), path.size() + 1);
    valid_ = true;
  }
  ~SocketAddress() { CloseDescriptor(folder_fd_); }
  SocketAddress(const SocketAddress&) = delete;
  SocketAddress& operator=(const SocketAddress&) = delete;

  bool valid() const { return valid_; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
  socklen_t size() const { return sizeof address_; }

 private:
  sockaddr_un address_{};
  int folder_fd_ = -1;
  bool valid_ = false;
};

bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

enum class ReadResult { kComplete, kClosed, kTimedOut };

// Reads exactly `size` bytes before `deadline`.
ReadResult ReadAll(int fd, void* data, std::size_t size, Clock::time_point deadline) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) return ReadResult::kTimedOut;
    pollfd wait{fd, POLLIN, 0};
    int ready = poll(&wait, 1, static_cast<int>(std::min<std::int64_t>(left + 1, 60000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return ReadResult::kClosed;
    if (ready == 0) continue;
    ssize_t n = recv(fd, p, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return ReadResult::kClosed;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return ReadResult::kComplete;
}

// --- The windows of this process -----------------------------------------------------------------

struct Window {
  std::string class_name;
  std::string title;
  std::string folder;  // the registry the window is published in
  std::shared_ptr<const WindowProcedure> procedure;
  bool listens = false;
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

// Serves one connection: reads its request, hands it to the window procedures, answers.
void Serve(int connection, const std::string& folder) {
  Request request;
  if (ReadAll(connection, &request, sizeof request, Clock::now() + kRequestWait) != ReadResult::kComplete ||
      request.magic != kMagic) {
    return;  // a liveness probe, or not one of ours
  }
  ProcessWindows& state = Process();
  std::vector<std::pair<std::uint64_t, std::shared_ptr<const WindowProcedure>>> targets;
  {
    std::lock_guard lock(state.mutex);
    for (const auto& [id, window] : state.windows) {
      if (window.folder != folder) continue;
      if (request.kind == kSendMessage ? id == request.window : window.listens) {
        targets.emplace_back(id, window.procedure);
      }
    }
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
  WriteAll(connection, &reply, sizeof reply);  // the sender may have given up: nothing to do then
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
        int connection = accept4(waits[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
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
  SocketAddress address(folder, state.pid);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 || !address.valid() || bind(fd, address.get(), address.size()) != 0 || listen(fd, 64) != 0) {
    SetLastErrorFromErrno(errno);
    CloseDescriptor(fd);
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
  bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  int error = errno;
  close(fd);
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    if (written) error = errno;
    unlink(temporary.c_str());
    SetLastErrorFromErrno(error ? error : ENOSPC);
    return false;
  }
  return true;
}

// --- The windows of other processes --------------------------------------------------------------

enum class Liveness { kAlive, kDead };

// Whether process `pid` serves its windows in `folder`. Only a socket that nobody listens on, or none at
// all, counts as dead; anything uncertain counts as alive, so that nothing live is ever removed.
Liveness Probe(const std::string& folder, pid_t pid) {
  SocketAddress address(folder, pid);
  if (!address.valid()) return Liveness::kAlive;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Liveness::kAlive;
  int result;
  do {
    result = connect(fd, address.get(), address.size());
  } while (result != 0 && errno == EINTR);
  int error = result == 0 ? 0 : errno;
  close(fd);
  return error == ECONNREFUSED || error == ENOENT ? Liveness::kDead : Liveness::kAlive;
}

struct WindowEntry {
  std::uint64_t id = 0;
  std::string class_name;
  std::string title;
};

// Reads a window file of another process. False when it is missing or not a window file.
bool ReadWindowFile(int folder_fd, const char* name, WindowEntry* entry) {
  int fd = openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  std::string content;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxWindowFileSize) {
    content.resize(static_cast<std::size_t>(st.st_size));
    ssize_t n = read(fd, content.data(), content.size());
    content.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  close(fd);
  std::size_t separator = content.find('\0');
  if (separator == std::string::npos || separator == 0) return false;
  entry->class_name = content.substr(0, separator);
  entry->title = content.substr(separator + 1);
  return true;
}

// Every live window of the machine at `folder`, in the order of their ids. The entries of processes
// that died are removed on the way: their window files, and their sockets.
std::vector<WindowEntry> LiveWindows(const std::string& folder) {
  std::vector<WindowEntry> live;
  ProcessWindows& state = Process();
  {
    std::lock_guard lock(state.mutex);
    for (const auto& [id, window] : state.windows) {
      if (window.folder == folder) live.push_back({id, window.class_name, window.title});
    }
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir) return live;
  std::map<pid_t, Liveness> processes;
  std::set<pid_t> socket_owners;
  std::vector<std::string> stale;
  while (dirent* item = readdir(dir)) {
    std::uint64_t id = ParseWindowFileName(item->d_name);
    pid_t pid = id ? WindowProcess(id) : ParseSocketName(item->d_name);
    if (!id) {
      if (pid > 0 && pid != state.pid) socket_owners.insert(pid);
      continue;
    }
    if (pid == state.pid) {
      // This process's windows come from its own table; a file that is not there is left over from a
      // window being destroyed right now.
      continue;
    }
    auto known = processes.find(pid);
    if (known == processes.end()) known = processes.emplace(pid, Probe(folder, pid)).first;
    if (known->second == Liveness::kDead) {
      stale.emplace_back(item->d_name);
      continue;
    }
    WindowEntry entry;
    entry.id = id;
    if (ReadWindowFile(dirfd(dir), item->d_name, &entry)) live.push_back(std::move(entry));
  }
  // Sockets of processes that died after destroying their windows.
  for (pid_t pid : socket_owners) {
    if (!processes.contains(pid)) processes.emplace(pid, Probe(folder, pid));
  }
  for (const std::string& name : stale) unlinkat(dirfd(dir), name.c_str(), 0);
  for (const auto& [pid, liveness] : processes) {
    if (liveness == Liveness::kDead) unlinkat(dirfd(dir), SocketName(pid).c_str(), 0);
  }
  closedir(dir);
  std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  return live;
}

// The class name and title of one window of any process. False when it does not exist.
bool LookUpWindow(HWND window, WindowEntry* entry) {
  std::uint64_t id = WindowId(window);
  pid_t pid = WindowProcess(id);
  if (pid <= 0) return false;
  entry->id = id;
  ProcessWindows& state = Process();
  if (pid == state.pid) {
    std::lock_guard lock(state.mutex);
    auto it = state.windows.find(id);
    if (it == state.windows.end()) return false;
    entry->class_name = it->second.class_name;
    entry->title = it->second.title;
    return true;
  }
  std::string folder = WindowRegistryFolder();
  int folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) return false;
  bool found = ReadWindowFile(folder_fd, WindowFileName(id).c_str(), entry) && Probe(folder, pid) == Liveness::kAlive;
  close(folder_fd);
  return found;
}

enum class Outcome { kAnswered, kNoWindow, kTimedOut };

// Whether a request waits for the other process's reply.
enum class Await { kReply, kNothing };

// Hands `request` to process `pid` and, with kReply, waits for its reply until the send timeout has
// passed.
Outcome Transact(const std::string& folder, pid_t pid, const Request& request, Await await, Reply* reply) {
  auto deadline = Clock::now() + std::chrono::milliseconds(send_timeout_ms.load());
  SocketAddress address(folder, pid);
  if (!address.valid()) return Outcome::kNoWindow;
  int fd = -1;
  for (;;) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Outcome::kNoWindow;
    if (connect(fd, address.get(), address.size()) == 0) break;
    int error = errno;
    close(fd);
    // A full backlog: the process is not accepting (busy or hung). Try again until the time is up.
    if (error == EAGAIN || error == EINTR) {
      if (Clock::now() >= deadline) return Outcome::kTimedOut;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    return Outcome::kNoWindow;
  }
  Outcome outcome = Outcome::kAnswered;
  if (!WriteAll(fd, &request, sizeof request)) {
    outcome = Outcome::kNoWindow;
  } else if (await == Await::kReply) {
    switch (ReadAll(fd, reply, sizeof *reply, deadline)) {
      case ReadResult::kComplete:
        if (reply->magic != kMagic || reply->status != kHandled) outcome = Outcome::kNoWindow;
        break;
      case ReadResult::kClosed: outcome = Outcome::kNoWindow; break;
      case ReadResult::kTimedOut: outcome = Outcome::kTimedOut; break;
    }
  }
  close(fd);
  return outcome;
}

int CopyText(const std::string& text, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

}  // namespace

namespace emberbox::platform {

std::string WindowRegistryFolder() { return MachinePath("windows"); }

std::chrono::milliseconds SetSendMessageTimeout(std::chrono::milliseconds timeout) {
  return std::chrono::milliseconds(send_timeout_ms.exchange(timeout.count()));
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

BOOL DestroyWindow(HWND window) {
  std::uint64_t id = WindowId(window);
  ProcessWindows& state = Process();
  std::shared_ptr<const WindowProcedure> procedure;
  {
    std::lock_guard lock(state.mutex);
    auto it = state.windows.find(id);
    if (it != state.windows.end()) {
      unlink((it->second.folder + "/" + WindowFileName(id)).c_str());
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

HWND FindWindowA(LPCSTR class_name, LPCSTR title) {
  for (const WindowEntry& entry : LiveWindows(WindowRegistryFolder())) {
    if ((!class_name || SameText(entry.class_name, class_name)) && (!title || SameText(entry.title, title))) {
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
  if (pid <= 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (pid == Process().pid) {
    std::shared_ptr<const WindowProcedure> procedure = OwnProcedure(id);
    if (!procedure) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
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
  switch (Transact(WindowRegistryFolder(), pid, request, Await::kReply, &reply)) {
    case Outcome::kAnswered: SetLastError(ERROR_SUCCESS); return static_cast<LRESULT>(reply.result);
    case Outcome::kNoWindow: SetLastError(ERROR_INVALID_WINDOW_HANDLE); return 0;
    case Outcome::kTimedOut: SetLastError(ERROR_TIMEOUT); return 0;
  }
  return 0;
}

void SHChangeNotify(LONG event, UINT flags, LPCVOID item1, LPCVOID item2) {
  Request request;
  request.kind = kShellChange;
  request.message = kShellChangeMessage;
  request.wparam = static_cast<DWORD>(event);
  if ((flags & SHCNF_TYPE) == SHCNF_DWORD) {
    std::uint64_t first = item1 ? *static_cast<const DWORD*>(item1) : 0;
    std::uint64_t second = item2 ? *static_cast<const DWORD*>(item2) : 0;
    request.lparam = static_cast<std::int64_t>(second << 32 | first);
  }
  std::string folder = WindowRegistryFolder();
  ProcessWindows& state = Process();
  std::set<pid_t> processes;
  for (const WindowEntry& entry : LiveWindows(folder)) processes.insert(WindowProcess(entry.id));
  processes.erase(state.pid);
  DWORD saved = GetLastError();
  for (pid_t pid : processes) {
    Reply reply;
    Transact(folder, pid, request, (flags & SHCNF_FLUSH) ? Await::kReply : Await::kNothing, &reply);
  }
  // This process's own listeners are called directly, as its own windows always are.
  std::vector<std::pair<std::uint64_t, std::shared_ptr<const WindowProcedure>>> own;
  {
    std::lock_guard lock(state.mutex);
    for (const auto& [id, window] : state.windows) {
      if (window.listens && window.folder == folder) own.emplace_back(id, window.procedure);
    }
  }
  for (const auto& [id, procedure] : own) Dispatch(*procedure, id, request.message, request.wparam, request.lparam);
  SetLastError(saved);
}
