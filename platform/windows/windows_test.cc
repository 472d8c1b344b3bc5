/*
 * Tests the window layer across processes: a test makes top-level windows in its own process and
 * in child processes, then checks lookup by class and title, enumeration, sending with its bounded
 * wait, and shell change notices. Recorder collects what one process's window procedures get and
 * lets a reader wait for a given count. WindowProcess runs a child that builds windows from a
 * list, sends their handles back as one hex line, and then serves one-letter commands over the
 * pipe. Its 'r' command returns the recorded messages one per line, ending with an empty line.
 */
#include "platform/windows/windows.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/files/paths.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::ChildProcess;
using testing::TempMachine;

// Handles cross the pipe as text, so they round-trip through a 64-bit integer; Handle undoes Id
// exactly.
std::uint64_t Id(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }
HWND Handle(std::uint64_t id) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }

// A message as a window procedure got it.
struct Received {
  // Kept as Id's number so records compare and print the same in either process.
  std::uint64_t window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  // Defaulted equality lets whole vectors be compared by EXPECT_EQ, with operator<< printing any
  // mismatch.
  bool operator==(const Received&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Received& r) {
  return out << std::hex << r.window << " msg 0x" << r.message << std::dec << " w " << r.wparam << " l " << r.lparam;
}

// What the windows of a test process answer: WM_COMMAND its id + 1, WM_USER the lParam times 3,
// anything else 7.
LRESULT Answer(UINT message, WPARAM wparam, LPARAM lparam) {
  // Tests work out expected send results from this: WM_COMMAND with wParam 41061 answers 41062,
  // WM_USER with lParam -2 answers -6, and WM_WININICHANGE answers 7.
  if (message == WM_COMMAND) return static_cast<LRESULT>(wparam + 1);
  if (message == WM_USER) return lparam * 3;
  return 7;
}

// Collects the messages the windows of one process get.
class Recorder {
 public:
  // The procedure captures this, so the Recorder must outlive every window made with it.
  WindowProcedure Procedure(bool hangs = false) {
    return [this, hangs](HWND window, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
      // The sleep comes before anything else, so every message to a hanging window, even
      // WM_DESTROY, outlasts a bounded wait.
      if (hangs) std::this_thread::sleep_for(std::chrono::seconds(30));
      // WM_DESTROY is left out, so destroying a window adds nothing to the records that tests
      // compare.
      if (message == WM_DESTROY) return 0;
      std::lock_guard lock(mutex_);
      received_.push_back({Id(window), message, wparam, lparam});
      threads_.insert(std::this_thread::get_id());
      // Wakes AtLeast, which rechecks the count under the lock.
      changed_.notify_all();
      return Answer(message, wparam, lparam);
    };
  }

  // The messages so far, once there are at least `count` (or 5 seconds have passed).
  std::vector<Received> AtLeast(std::size_t count) {
    std::unique_lock lock(mutex_);
    // Returns what is there when the count is reached or after 5 seconds. A shortfall then shows
    // as a mismatch rather than a hang, and a count of 0 never waits.
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return received_.size() >= count; });
    return received_;
  }

  std::set<std::thread::id> Threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Received> received_;
  std::set<std::thread::id> threads_;
};

void SendLine(ChildProcess& process, const std::string& line) {
  for (char c : line) process.Send(c);
  process.Send('\n');
}

std::string ReceiveLine(ChildProcess& process) {
  std::string line;
  // Stops at a newline or a zero character without keeping it, so an empty line marks the end of a
  // report.
  for (char c = process.Receive(); c != '\n' && c != 0; c = process.Receive()) line += c;
  return line;
}

struct NewWindow {
  std::string class_name;
  std::string title;
  // listens registers the window for shell change notices; hangs makes its procedure sleep 30
  // seconds per message.
  bool listens = false;
  bool hangs = false;
};

// A child process that creates windows and then does what the test asks, with the messages its
// windows got reported back over the pipe.
class WindowProcess {
 public:
  // The lambda runs in the child; wanted copies the list because the initializer list does not
  // outlive the constructor.
  explicit WindowProcess(std::initializer_list<NewWindow> list)
      : child_([wanted = std::vector<NewWindow>(list)](ChildProcess& self) {
          Recorder recorder;
          std::vector<HWND> windows;
          std::ostringstream handles;
          for (const NewWindow& want : wanted) {
            // Handles go out in list order, so window(i) is the i-th NewWindow.
            HWND window = CreateTopLevelWindow(want.class_name, want.title, recorder.Procedure(want.hangs));
            if (want.listens) ListenForShellChanges(window);
            windows.push_back(window);
            handles << std::hex << Id(window) << ' ';
          }
          // The parent's constructor blocks on this line, so every window exists before the test
          // goes on.
          SendLine(self, handles.str());
          for (;;) {
            switch (self.Receive()) {
              case 'r': {  // the messages, once there are at least as many as the next line says
                std::size_t count = std::stoul(ReceiveLine(self));
                for (const Received& r : recorder.AtLeast(count)) {
                  std::ostringstream line;
                  // Window, message and wParam go out in hex, and lParam in decimal so a negative
                  // value keeps its sign; Report reads them back with the same bases.
                  line << std::hex << r.window << ' ' << r.message << ' ' << r.wparam << ' ' << std::dec << r.lparam;
                  SendLine(self, line.str());
                }
                SendLine(self, "");
                break;
              }
              case 'd':  // destroy the first window
                // Replies 'k' or 'x'; only the first window can be destroyed this way.
                self.Send(DestroyWindow(windows[0]) ? 'k' : 'x');
                break;
              case 'K':  // die without cleaning up
                // The child dies while its windows still exist, so they are never destroyed by
                // their owner.
                raise(SIGKILL);
                break;
              default:
                // Any other letter, including the destructor's 'q', ends the child with status 0.
                return 0;
            }
          }
        }) {
    // A child that made fewer windows yields a shorter list, and window(i) returns null past its
    // end.
    std::istringstream handles(ReceiveLine(child_));
    for (std::uint64_t id; handles >> std::hex >> id;) windows_.push_back(Handle(id));
  }

  ~WindowProcess() {
    // After Kill the child is already reaped, so the destructor neither sends 'q' nor waits again.
    if (!waited_) {
      child_.Send('q');
      child_.Wait();
    }
  }

  HWND window(std::size_t i) const { return i < windows_.size() ? windows_[i] : nullptr; }
  ChildProcess& child() { return child_; }

  // With at_least 0 the child answers at once with what it has; a larger count makes it wait up to
  // 5 seconds.
  std::vector<Received> Report(std::size_t at_least = 0) {
    child_.Send('r');
    SendLine(child_, std::to_string(at_least));
    std::vector<Received> received;
    for (std::string line = ReceiveLine(child_); !line.empty(); line = ReceiveLine(child_)) {
      std::istringstream in(line);
      Received r{};
      in >> std::hex >> r.window >> r.message >> r.wparam >> std::dec >> r.lparam;
      received.push_back(r);
    }
    return received;
  }

  void Kill() {
    child_.Send('K');
    // The test expects a child killed by a signal to report 100 plus the signal number.
    EXPECT_EQ(child_.Wait(), 100 + SIGKILL);
    waited_ = true;
  }

 private:
  ChildProcess child_;
  std::vector<HWND> windows_;
  bool waited_ = false;
};

std::string ClassName(HWND window) {
  char buffer[256];
  // A failed lookup gives an empty name rather than reading the unfilled buffer.
  return GetClassNameA(window, buffer, sizeof buffer) > 0 ? buffer : "";
}

std::vector<HWND> AllWindows() {
  std::vector<HWND> windows;
  // The captureless lambda converts to the callback pointer, and the vector travels through the
  // LPARAM.
  EnumWindows([](HWND window, LPARAM data) {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

TEST(WindowsTest, FindsWindowsOfOtherProcessesByClassAndTitle) {
  TempMachine machine;
  Recorder recorder;
  HWND own = CreateTopLevelWindow("EmberboxHost", "Emberbox", recorder.Procedure());
  ASSERT_NE(own, nullptr);
  WindowProcess other({{"CabinetWClass", "C:\\Data"}, {"Progman", "Program Manager"}});
  HWND browser = other.window(0), desktop = other.window(1);
  ASSERT_NE(desktop, nullptr);
  EXPECT_NE(browser, desktop);

  // Null means any. Matching ignores case, and every given part must match the whole class name or
  // title.
  struct Case {
    const char* class_name;
    const char* title;
    HWND expected;
  } cases[] = {
      {nullptr, "program manager", desktop},
      {"PROGMAN", nullptr, desktop},
      {"cabinetwclass", "c:\\data", browser},
      {"emberboxhost", "EMBERBOX", own},
      {"CabinetWClass", "Program Manager", nullptr},  // both must match
      {nullptr, "Program", nullptr},                  // whole titles only
      {"Progman ", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindWindowA(c.class_name, c.title), c.expected)
        << (c.class_name ? c.class_name : "(any)") << " / " << (c.title ? c.title : "(any)");
  }

  // Class and title are read without the owner, and cut to the buffer.
  char buffer[16];
  // The result excludes the terminator: "Progman" gives 7. With a 5-byte buffer the title is cut
  // to 4 characters, "Prog", plus the terminator.
  EXPECT_EQ(GetClassNameA(desktop, buffer, sizeof buffer), 7);
  EXPECT_STREQ(buffer, "Progman");
  EXPECT_EQ(GetWindowTextA(desktop, buffer, 5), 4);
  EXPECT_STREQ(buffer, "Prog");
  EXPECT_EQ(GetWindowTextA(own, buffer, sizeof buffer), 8);
  EXPECT_STREQ(buffer, "Emberbox");
  EXPECT_TRUE(IsWindow(browser));
  // Another process's window can be read from here but not destroyed.
  EXPECT_FALSE(DestroyWindow(browser));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // A destroyed window is gone for everyone while its process lives on.
  other.child().Send('d');
  // The 'k' reply means the child has destroyed the browser before the checks below run.
  ASSERT_EQ(other.child().Receive(), 'k');
  EXPECT_EQ(FindWindowA("CabinetWClass", nullptr), nullptr);
  EXPECT_FALSE(IsWindow(browser));
  EXPECT_EQ(GetClassNameA(browser, buffer, sizeof buffer), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SendMessageA(browser, WM_COMMAND, 1, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // The desktop window of the same child still answers: WM_COMMAND with 1 gives 2.
  EXPECT_EQ(SendMessageA(desktop, WM_COMMAND, 1, 0), 2);

  EXPECT_TRUE(DestroyWindow(own));
  EXPECT_FALSE(IsWindow(own));
  EXPECT_EQ(FindWindowA("EmberboxHost", nullptr), nullptr);
  EXPECT_EQ(SendMessageA(own, WM_COMMAND, 1, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(WindowsTest, EnumWindowsSeesEveryLiveProcessAndDropsDeadOnes) {
  TempMachine machine;
  Recorder recorder;
  HWND own = CreateTopLevelWindow("CabinetWClass", "Here", recorder.Procedure());
  WindowProcess first({{"CabinetWClass", "One"}});
  WindowProcess second({{"ExploreWClass", "Two"}, {"Progman", "Program Manager"}});
  WindowProcess doomed({{"CabinetWClass", "Doomed"}});
  HWND dead = doomed.window(0);
  std::set<HWND> live = {own, first.window(0), second.window(0), second.window(1)};

  std::vector<HWND> before = AllWindows();
  // The handles are own, one from first, two from second and one from doomed: five distinct
  // windows.
  EXPECT_EQ(std::set<HWND>(before.begin(), before.end()).size(), 5u);
  EXPECT_EQ(std::count(before.begin(), before.end(), dead), 1);

  // Kill waits for the child, so the next enumeration runs after the process is gone.
  doomed.Kill();
  std::vector<HWND> after = AllWindows();
  EXPECT_EQ(std::set<HWND>(after.begin(), after.end()), live);
  // Comparing sizes catches duplicates that the set comparison would hide.
  EXPECT_EQ(after.size(), live.size());
  EXPECT_FALSE(IsWindow(dead));
  EXPECT_EQ(SendMessageA(dead, WM_COMMAND, 1, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

  // What the dead process left in the registry is cleaned up.
  char prefix[16];
  // The test takes the handle's high 32 bits as the key of its owner's registry entries. Names may
  // not start with them as 8 hex digits, and no socket may be named by them in decimal plus
  // ".sock".
  std::snprintf(prefix, sizeof prefix, "%08llx", static_cast<unsigned long long>(Id(dead) >> 32));
  std::string socket = std::to_string(Id(dead) >> 32) + ".sock";
  std::vector<std::string> entries;
  if (DIR* dir = opendir(WindowRegistryFolder().c_str())) {
    while (dirent* entry = readdir(dir)) entries.emplace_back(entry->d_name);
    closedir(dir);
  }
  // Guards against the loop passing trivially over an unreadable or empty folder.
  EXPECT_FALSE(entries.empty());
  for (const std::string& name : entries) {
    EXPECT_NE(name.rfind(prefix, 0), 0u) << name;
    EXPECT_NE(name, socket);
  }

  // The callback may stop the enumeration.
  int calls = 0;
  // The callback returns FALSE on its first call, so enumeration stops after one window and
  // EnumWindows returns FALSE.
  EXPECT_FALSE(EnumWindows([](HWND, LPARAM data) { return ++*reinterpret_cast<int*>(data), FALSE; },
                           reinterpret_cast<LPARAM>(&calls)));
  EXPECT_EQ(calls, 1);
  DestroyWindow(own);
}

// The refresh a change of the bin's icon sends: the desktop first, then every browser window, each
// with the same three messages, the senders waiting for each answer.
TEST(WindowsTest, SendMessageReachesEveryBrowserAndAHungOneCostsOnlyTheBoundedWait) {
  TempMachine machine;
  // saved holds the old timeout, which is restored at the end of the test.
  auto saved = SetSendMessageTimeout(std::chrono::milliseconds(300));
  Recorder recorder;
  HWND own = CreateTopLevelWindow("CabinetWClass", "Here", recorder.Procedure());
  WindowProcess first({{"Progman", "Program Manager"}, {"CabinetWClass", "C:\\"}});
  WindowProcess second({{"ExploreWClass", "D:\\"}, {"Shell_TrayWnd", ""}});
  WindowProcess hung({{"CabinetWClass", "Hung", false, true}});

  struct Sent {
    HWND window;
    LRESULT result;
    DWORD error;
  };
  std::vector<Sent> sent;
  auto refresh = [&](HWND window) {
    for (auto [message, wparam] : {std::pair<UINT, WPARAM>{WM_COMMAND, 41061}, {WM_COMMAND, 41504}, {WM_WININICHANGE, 0}}) {
      LRESULT result = SendMessageA(window, message, wparam, 0);
      // The error is read right after each send, before the next call can change it.
      sent.push_back({window, result, GetLastError()});
    }
  };
  auto start = std::chrono::steady_clock::now();
  // Program Manager is refreshed first, so sent[0] belongs to first.window(0).
  refresh(FindWindowA(nullptr, "Program Manager"));
  // Five windows match: first's CabinetWClass, second's ExploreWClass, the hung one, own, plus the
  // desktop above. Shell_TrayWnd is skipped, which gives the 5 * 3 sends checked below.
  for (HWND window : AllWindows()) {
    const std::string name = UpperCase(ClassName(window));
    if (name == "CABINETWCLASS" || name == "EXPLOREWCLASS") refresh(window);
  }
  auto elapsed = std::chrono::steady_clock::now() - start;
  // Three messages to the hung window cost three bounded waits, not its 30 seconds.
  EXPECT_LT(elapsed, std::chrono::seconds(5));

  std::vector<Received> expected_own = {
      {Id(own), WM_COMMAND, 41061, 0}, {Id(own), WM_COMMAND, 41504, 0}, {Id(own), WM_WININICHANGE, 0, 0}};
  ASSERT_EQ(sent.size(), 5u * 3);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    bool hangs = sent[i].window == hung.window(0);
    // Example: i = 3 sends WM_COMMAND 41061 and expects 41062, and i = 5 sends WM_WININICHANGE and
    // expects 7. A send to the hung window returns 0 with ERROR_TIMEOUT.
    LRESULT answer = i % 3 == 0 ? 41062 : i % 3 == 1 ? 41505 : 7;
    EXPECT_EQ(sent[i].result, hangs ? 0 : answer) << i;
    EXPECT_EQ(sent[i].error, hangs ? ERROR_TIMEOUT : ERROR_SUCCESS) << i;
  }
  EXPECT_EQ(sent[0].window, first.window(0));

  auto three = [](HWND window) {
    return std::vector<Received>{{Id(window), WM_COMMAND, 41061, 0},
                                 {Id(window), WM_COMMAND, 41504, 0},
                                 {Id(window), WM_WININICHANGE, 0, 0}};
  };
  std::vector<Received> first_expected = three(first.window(0));
  for (const Received& r : three(first.window(1))) first_expected.push_back(r);
  EXPECT_EQ(first.Report(), first_expected);
  // Numbers keep all their bits on the way, and the answer comes back.
  EXPECT_EQ(SendMessageA(second.window(1), WM_USER, 0xFFFFFFFFFFFFull, -2), -6);
  std::vector<Received> second_expected = three(second.window(0));
  second_expected.push_back({Id(second.window(1)), WM_USER, 0xFFFFFFFFFFFFull, -2});
  EXPECT_EQ(second.Report(), second_expected);
  // The caller's own window was called directly, on the caller's thread.
  EXPECT_EQ(recorder.AtLeast(3), three(own));
  EXPECT_EQ(recorder.Threads(), std::set<std::thread::id>{std::this_thread::get_id()});

  SetSendMessageTimeout(saved);
  DestroyWindow(own);
}

TEST(WindowsTest, ShellChangeNotifyReachesListeningWindows) {
  TempMachine machine;
  Recorder recorder;
  HWND own = CreateTopLevelWindow("Progman", "Program Manager", recorder.Procedure());
  HWND deaf = CreateTopLevelWindow("Deaf", "", recorder.Procedure());
  ASSERT_TRUE(ListenForShellChanges(own));
  EXPECT_FALSE(ListenForShellChanges(nullptr));
  WindowProcess other({{"Deaf", ""}, {"CabinetWClass", "C:\\", true}});
  EXPECT_FALSE(ListenForShellChanges(other.window(1)));  // only a window's own process may

  std::vector<Received> expected_other, expected_own;
  DWORD index = 17;
  // Index 17 goes out flushed, then 18 without the flush.
  for (UINT flags : {SHCNF_DWORD | SHCNF_FLUSH, SHCNF_DWORD}) {
    SHChangeNotify(SHCNE_UPDATEIMAGE, flags, &index, nullptr);
    expected_other.push_back({Id(other.window(1)), kShellChangeMessage, SHCNE_UPDATEIMAGE, index});
    expected_own.push_back({Id(own), kShellChangeMessage, SHCNE_UPDATEIMAGE, index});
    // Posted or flushed, the listener gets it; the other windows do not.
    EXPECT_EQ(other.Report(expected_other.size()), expected_other) << flags;
    EXPECT_EQ(recorder.AtLeast(0), expected_own) << flags;
    ++index;
  }
  DestroyWindow(own);
  DestroyWindow(deaf);
}

// A machine folder too deep for a socket path still has its windows served.
TEST(WindowsTest, DeepMachineFolderStillServesMessages) {
  TempMachine machine;
  // Two 60-character folders make the home path longer than a socket path can be.
  std::string home = machine.root() + "/" + std::string(60, 'h') + "/" + std::string(60, 'o') + "/me";
  testing::MakeHostFolders(home);
  // Set before the child starts, so the child runs with the deep home.
  setenv("EMBERBOX_HOME", home.c_str(), 1);  // the machine restores it
  WindowProcess other({{"CabinetWClass", "Deep"}});
  // The lowercase title still finds "Deep", because titles match without regard to case.
  HWND window = FindWindowA("CabinetWClass", "deep");
  ASSERT_EQ(window, other.window(0));
  EXPECT_EQ(SendMessageA(window, WM_COMMAND, 41061, 0), 41062);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

}  // namespace
}  // namespace emberbox::platform
