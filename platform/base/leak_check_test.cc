/*
 * Tests the end-of-process leak check by forking children that leave counted things behind, then
 * reading each child's exit status and stderr. EndAfter runs every scenario in its own child, so a
 * check that ends the process cannot take the test runner with it. Each leaving case expects the
 * leak status and a message from either the platform's counters or a module's COM runtime. The
 * clean case releases everything and must exit with 0 and say nothing, and an unchecked child
 * keeps status 0 despite a leaked block.
 */
#include "platform/base/leak_check.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <functional>
#include <string>

#include "platform/com/com_object.h"
#include "platform/com/com_test_server.h"
#include "platform/com/data_object.h"
#include "platform/com/task_allocator.h"

namespace emberbox::platform {
namespace {

using ::testing::HasSubstr;

// A class with no interfaces of its own; it exists so that the factory has objects to count.
class TLeft : public TComObject {};

constexpr CLSID kLocalClass{0x6C1D2E90, 0x44A1, 0x4F3B, {0x8D, 0x07, 0x1B, 0x52, 0xE9, 0x3A, 0x70, 0x14}};
// A factory of this program's own COM server, whose counts the module's runtime checks as the
// child exits.
TComObjectFactory local_factory(kLocalClass, "Left", "A class whose objects are left behind",
                                ThreadingModel::kApartment, CreateObject<TLeft>);

struct Ending {
  int status = -1;
  std::string said;  // stderr
};

// Runs `leave` in a child process that then ends normally (exit, so that the checks run), with the
// check asked for or not. The child's exit status, or 100 + the signal that ended it.
Ending EndAfter(const std::function<void()>& leave, bool checked) {
  int err[2];
  if (pipe(err) != 0) return {};
  // Flushing before the fork keeps buffered output from being written twice, once by each process.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // The child's stderr goes into the pipe so that the parent can read what the check names.
    dup2(err[1], 2);
    close(err[0]);
    close(err[1]);
    if (checked) setenv("EMBERBOX_LEAK_CHECK", "1", 1);
    else unsetenv("EMBERBOX_LEAK_CHECK");
    leave();
    // This uses std::exit rather than _exit, so that the destructors that make the checks run.
    std::exit(0);
  }
  close(err[1]);
  Ending ending;
  char buffer[512];
  // The loop reads until end of file, which comes only when every write end is closed; the parent
  // closed its own copy first, or this read would never end.
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) ending.said.append(buffer, static_cast<size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal reports 100 plus the signal number, so SIGABRT (6) gives 106, a
  // status no case expects.
  ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  return ending;
}

// What a child holds on to: a server module's object, which it loads as CoCreateInstance would.
void KeepServerObject() {
  void* server = dlopen(EMBERBOX_COM_TEST_SERVER, RTLD_NOW | RTLD_LOCAL);
  if (!server) return;
  auto get = reinterpret_cast<DllGetClassObjectFunction>(dlsym(server, "DllGetClassObject"));
  IClassFactory* factory = nullptr;
  // If either step fails, the child holds nothing, and the case then fails on the missing message.
  if (!get || FAILED(get(CLSID_TestCalculator, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return;
  void* calculator = nullptr;
  // The created object is kept and never released, while the factory is released, so only the
  // object is left for the server's check to name.
  factory->CreateInstance(nullptr, IID_ITestCalculator, &calculator);
  factory->Release();
}

TEST(LeakCheckTest, AProcessThatEndsWithCountedThingsLeftFailsAndNamesThem) {
  struct Case {
    const char* what;
    std::function<void()> leave;
    const char* said;
  };
  // Each case leaves exactly one kind of thing and expects the matching count in the message; the
  // module's cases expect the runtime's counts of objects, factory references and server locks.
  const Case cases[] = {
      {"a task allocator block", [] { CoTaskMemAlloc(10); }, "the platform left 1 task allocator block(s) of 10 bytes"},
      {"a global block", [] { GlobalAlloc(GHND, 4); }, "the platform left 1 global memory block(s)"},
      {"a data object", [] { CreateDataObject({{CF_TEXT, "x"}}); }, "the platform left 1 platform COM object(s)"},
      {"an object of the program",
       [] {
         void* object = nullptr;
         local_factory.CreateInstance(nullptr, IID_IUnknown, &object);
       },
       "1 live object(s), 0 factory reference(s), 0 server lock(s)"},
      {"a factory reference and a lock",
       [] {
         void* factory = nullptr;
         ComServerGetClassObject(kLocalClass, IID_IClassFactory, &factory);
         // The factory reference obtained above is never released and this lock is never undone,
         // which gives the counts 1 and 1.
         local_factory.LockServer(TRUE);
       },
       "0 live object(s), 1 factory reference(s), 1 server lock(s)"},
      {"an object of a loaded server", KeepServerObject, "emberbox_com_test_server"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ending ending = EndAfter(c.leave, true);
    // The check's own status, rather than the 0 passed to std::exit, shows that the child's exit
    // was replaced.
    EXPECT_EQ(ending.status, kLeakCheckStatus);
    EXPECT_THAT(ending.said, HasSubstr(c.said));
  }
}

TEST(LeakCheckTest, CleanEndingsAndUncheckedProcessesKeepTheirStatus) {
  // Every acquisition is paired with its release, including the factory reference, so every count
  // ends at zero.
  Ending clean = EndAfter(
      [] {
        CoTaskMemFree(CoTaskMemAlloc(10));
        GlobalFree(GlobalAlloc(GHND, 4));
        CreateDataObject({{CF_TEXT, "x"}})->Release();
        void* factory = nullptr;
        ComServerGetClassObject(kLocalClass, IID_IClassFactory, &factory);
        static_cast<IUnknown*>(factory)->Release();
      },
      true);
  EXPECT_EQ(clean.status, 0) << clean.said;
  EXPECT_EQ(clean.said, "");

  // This leaks the same block as the first case, but without the variable the child exits with its
  // own status.
  Ending unchecked = EndAfter([] { CoTaskMemAlloc(10); }, false);
  EXPECT_EQ(unchecked.status, 0) << unchecked.said;
}

}  // namespace
}  // namespace emberbox::platform
