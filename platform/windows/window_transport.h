// Inside the platform: how the processes of a machine reach each other's windows. Window ids and the
// process they belong to, the entries of the window registry folder (windows.h tells their form), and
// the protocol on a process's socket: one request per connection, answered by one reply.
//
// Thread-safe: every call works on its own socket; the send timeout is one atomic value.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/base/windef.h"

namespace emberbox::platform::windows {

// An HWND is the window's 64-bit id: (pid << 32) | the owner's counter.
std::uint64_t WindowId(HWND window);
HWND WindowHandle(std::uint64_t id);
pid_t WindowProcess(std::uint64_t id);

// What a window's registry file holds, with the window's id.
struct WindowEntry {
  std::uint64_t id = 0;
  std::string class_name;
  std::string title;
};

// The name of a window's registry file, "<id as 16 hex digits>.window", and the id in such a name
// (0 when the name is not one).
std::string WindowFileName(std::uint64_t id);
std::uint64_t ParseWindowFileName(const char* name);

// The name of the socket of process `pid`, "<pid>.sock", and the pid in such a name (0 when the name
// is not one).
std::string SocketName(pid_t pid);
pid_t ParseSocketName(const std::string& name);

// The messages on a process's socket.
inline constexpr std::uint32_t kMagic = 0x31574245;  // "EBW1"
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

// Closes `fd` unless it is negative.
void CloseDescriptor(int fd);

// A socket on which process `pid` serves its windows in `folder`, listening (non-blocking, closed on
// exec); -1 with errno when it cannot be made. A socket file left there is not removed first.
int ListenForRequests(const std::string& folder, pid_t pid);

// The next connection waiting on a listening socket; -1 when none is waiting.
int AcceptConnection(int listener);

// Reads the request of a connection that the serving thread accepted, waiting up to a second for it.
// False for a connection that brings none (a liveness probe, or not one of ours).
bool ReadRequest(int connection, Request* request);

// Answers a request. A sender that gave up is nothing to worry about.
void WriteReply(int connection, const Reply& reply);

enum class Liveness { kAlive, kDead };

// Whether process `pid` serves its windows in `folder`. Only a socket that nobody listens on, or none at
// all, counts as dead; anything uncertain counts as alive, so that nothing live is ever removed.
Liveness Probe(const std::string& folder, pid_t pid);

enum class Outcome { kAnswered, kNoWindow, kTimedOut };

// Hands `request` to process `pid` and, when `wait_for_reply`, waits for its reply in *reply until the
// send timeout has passed.
Outcome Transact(const std::string& folder, pid_t pid, const Request& request, bool wait_for_reply, Reply* reply);

}  // namespace emberbox::platform::windows
