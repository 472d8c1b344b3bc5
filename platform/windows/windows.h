// Top-level windows that every process of the machine can find and message: a window has a class
// name, a title and a window procedure; FindWindowA, EnumWindows, GetClassNameA, GetWindowTextA and
// IsWindow see the windows of every live process of the machine, SendMessageA reaches them, and
// SHChangeNotify tells the windows that listen for shell changes.
//
// The registry of live windows is the folder WindowRegistryFolder() ($EMBERBOX_HOME/windows, mode
// 0700), so each machine (each EMBERBOX_HOME) has windows of its own. It holds, for every window, a
// file "<HWND as 16 hex digits>.window" with the class name, a NUL and the title, so class and title
// are read without talking to the owner; and for every process that has windows, a Unix-domain socket
// "<pid>.sock" on which the owner serves messages. A socket path too long for sun_path is reached
// through /proc/self/fd. An HWND is the 64-bit number (pid << 32) | counter, the same in every process;
// the counter starts at a random value, so the windows of a process that died are not mistaken for
// those of a later process with the same pid. Entries of processes that died without cleaning up are
// skipped, and removed, by whoever comes across them.
//
// Threads: every function here may be called from any thread. Messages and shell change notifications
// from other processes are handled on the process's one serving thread, started with its first window,
// one at a time in arrival order. A message sent to a window of the calling process is handled at once
// on the calling thread, with no socket. Either way the window procedures of one process never run at
// the same time: they share one process-wide lock, which a procedure may take again by sending to a
// window of its own process. A procedure that hangs holds up every message to its process; senders
// from other processes give up after the bounded wait (SetSendMessageTimeout), and their messages are
// still handled, late, when the process gets to them.
//
// Messages carry numbers only: a WPARAM or LPARAM that holds a pointer means nothing in another
// process, and no message's data is copied across.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/windef.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_WININICHANGE = 0x001A;
constexpr UINT WM_SETTINGCHANGE = WM_WININICHANGE;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_USER = 0x0400;

// Shell change events and the form of their items.
constexpr LONG SHCNE_UPDATEIMAGE = 0x00008000;
constexpr UINT SHCNF_DWORD = 0x0003;
constexpr UINT SHCNF_TYPE = 0x00FF;
constexpr UINT SHCNF_FLUSH = 0x1000;

// The first window (in no set order) whose class name and title equal the ones given, compared without
// regard to case; a null class name or title matches any. Null when there is none.
HWND FindWindowA(LPCSTR class_name, LPCSTR title);

// Calls `callback` for every live top-level window of every process of the machine, the caller's own
// included, until it returns FALSE. Windows are listed before the first call, so the callback may
// create, destroy and message windows. FALSE when the callback stopped the enumeration, else TRUE.
BOOL EnumWindows(WNDENUMPROC callback, LPARAM data);

// Copy the class name or the title into `buffer`, cut to `size` - 1 characters and NUL-terminated, and
// return the characters copied. 0 with ERROR_INVALID_WINDOW_HANDLE for a window that does not exist.
int GetClassNameA(HWND window, LPSTR buffer, int size);
int GetWindowTextA(HWND window, LPSTR buffer, int size);

BOOL IsWindow(HWND window);

// Sends a message and waits for the window procedure's answer, which it returns, with ERROR_SUCCESS.
// A window of the calling process is called directly. For a window of another process the wait is
// bounded: when no answer comes in time, 0 with ERROR_TIMEOUT; when the window or its process is gone
// (before or while the message is handled), 0 with ERROR_INVALID_WINDOW_HANDLE.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The parent of a child window (CreateChildWindow); null for a top-level window, or with
// ERROR_INVALID_WINDOW_HANDLE for one that is not a window of the calling process.
HWND GetParent(HWND window);

// Destroys a window of the calling process: it leaves the registry, then its procedure gets WM_DESTROY.
// A window of another process: ERROR_ACCESS_DENIED.
BOOL DestroyWindow(HWND window);

// Tells every window that listens for shell changes (ListenForShellChanges) of `event`: each gets
// kShellChangeMessage with wParam = the event and, when the items are SHCNF_DWORD, lParam = the DWORD
// that `item1` points to in its low 32 bits and the one `item2` points to in its high 32 bits (a null
// item counts as 0); items of other forms are not carried (lParam 0). The items are read through their
// pointers, as this system's callers pass them (Win32 takes the DWORDs themselves in the pointers).
// The calling process's own listeners are called directly. Other processes get the notification
// posted; with SHCNF_FLUSH the call returns when each of them has handled it or the bounded wait
// (SetSendMessageTimeout) has passed.
void SHChangeNotify(LONG event, UINT flags, LPCVOID item1, LPCVOID item2);

namespace emberbox::platform {

using WindowProcedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// The message that shell change notifications arrive as (from the range of registered messages).
inline constexpr UINT kShellChangeMessage = 0xC0E5;

// How long SendMessageA waits for a window of another process.
inline constexpr std::chrono::milliseconds kDefaultSendMessageTimeout{2000};

// Creates a top-level window of this process and publishes it in the machine's registry. The class
// name must not be empty; neither text may hold a NUL, and the class name is at most 256 characters
// (ERROR_INVALID_PARAMETER). Null, with the last error, when the window cannot be created.
HWND CreateTopLevelWindow(std::string class_name, std::string title, WindowProcedure procedure);

// Makes a child window of window `parent` of this process (the pages and controls of a dialog): it has
// a procedure that SendMessageA reaches from this process, and is published nowhere, so no other
// process finds or messages it. Null with ERROR_INVALID_WINDOW_HANDLE when `parent` is no window of
// this process. CreateDetachedWindow makes such a window with no parent (a dialog that is no top-level
// window of the machine). Both are destroyed with DestroyWindow.
HWND CreateChildWindow(HWND parent, WindowProcedure procedure);
HWND CreateDetachedWindow(WindowProcedure procedure);

// Gives a window of this process a new title, published at once (FindWindowA and GetWindowTextA of
// every process see it). A window of another process: ERROR_ACCESS_DENIED; a title with a NUL:
// ERROR_INVALID_PARAMETER.
BOOL SetWindowTitle(HWND window, std::string title);

// Lets a window of this process receive shell change notifications (SHChangeNotify).
// FALSE with ERROR_INVALID_WINDOW_HANDLE when it is not a window of this process.
BOOL ListenForShellChanges(HWND window);

// A function of this process that hears each shell change notification the process itself sends
// (SHChangeNotify), after the windows are told, with the event and the items as a listening window
// gets them: what a host keeps in step with the shell outside its windows (the bin's launcher on the
// Linux desktop). Called on the sending thread. Replaces the one set before; an empty one removes it.
using ShellChangeHook = std::function<void(LONG event, LPARAM items)>;
void SetShellChangeHook(ShellChangeHook hook);

// Sets how long SendMessageA waits for another process (tests shorten it) and returns the old value.
std::chrono::milliseconds SetSendMessageTimeout(std::chrono::milliseconds timeout);

// A process with an event loop of its own serves other processes' messages from that loop, on the
// loop's thread, instead of from a serving thread: it calls ServeFromEventLoop before its first window
// is made (false when a serving thread already runs), then, after making windows, watches each of
// ListeningDescriptors() for reading and calls ServeWaitingRequests with one that is readable. A
// listener of a machine the process left stays open (and answers nothing) until the process ends.
bool ServeFromEventLoop();
std::vector<int> ListeningDescriptors();
void ServeWaitingRequests(int descriptor);

// The folder of the machine's window registry.
std::string WindowRegistryFolder();

}  // namespace emberbox::platform
