/*
 * Tests the bin icon on a temporary machine. The fixture loads the module so its icons can be
 * loaded, registers the bin class with EMPTY and FULL values naming the module's -101 and -102
 * icons, puts the bin on the desktop, and prepares the bin folders. The tests check that only the
 * index files decide empty or full, and that missing parts end the update after the registry step.
 * With child processes each owning one window, they check that the refresh reaches every desktop
 * and browser window within the bounded wait, even when the image list cannot be had.
 */
#include "restore/bin_icon.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

#include "store/class_ids.h"
#include "platform/base/fault_injection.h"
#include "platform/shell/image_list.h"
#include "platform/shell/module_resources.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell_desktop.h"
#include "platform/shell/shell_file_info.h"
#include "platform/com/task_allocator.h"
#include "platform/windows/windows.h"
#include "store/bin_folders.h"
#include "testing/temp_machine.h"

namespace emberbox::restore {
namespace {

using testing::WriteHostFile;

void SetValue(HKEY hive, const std::string& key, const char* name, const std::string& value) {
  HKEY handle;
  // A failed ASSERT here returns only from this helper, not from the test that called it.
  ASSERT_EQ(RegCreateKeyExA(hive, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr), ERROR_SUCCESS);
  RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(handle);
}

std::string DefaultIcon() {
  return platform::ReadStringValue(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kEmberboxFolderClsid + "\\DefaultIcon");
}

// A machine where the library is loaded and the bin is registered on the desktop, as registration
// leaves it.
class BinIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = dlopen(EMBERBOX_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
    const std::string clsid = std::string("CLSID\\") + kEmberboxFolderClsid;
    SetValue(HKEY_CLASSES_ROOT, clsid, "", "Emberbox");
    SetValue(HKEY_CLASSES_ROOT, clsid + "\\DefaultIcon", "EMPTY", std::string(EMBERBOX_MODULE_PATH) + ",-101");
    SetValue(HKEY_CLASSES_ROOT, clsid + "\\DefaultIcon", "FULL", std::string(EMBERBOX_MODULE_PATH) + ",-102");
    SetValue(HKEY_LOCAL_MACHINE, std::string(platform::kDesktopNamespaceKey) + "\\" + kEmberboxFolderClsid, "", "Emberbox");
    store::PrepareBinFolders();
  }
  void TearDown() override {
    if (module_) dlclose(module_);
  }
  // The picture the system image list shows for the bin now.
  std::string BinPicture() {
    // The item is freed once its image index is known, and the picture is looked up by that index.
    LPITEMIDLIST bin = FindBinItemID();
    EXPECT_NE(bin, nullptr);
    SHFILEINFOA info{};
    SHGetFileInfoA(reinterpret_cast<LPCSTR>(bin), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_SYSICONINDEX);
    CoTaskMemFree(bin);
    return platform::SystemIconName(info.iIcon);
  }

  testing::TempMachine machine_;
  void* module_ = nullptr;
};

TEST_F(BinIconTest, EmptyOrFullFromTheIndexFilesOnly) {
  const std::string module = EMBERBOX_MODULE_PATH;
  UpdateIcon();
  EXPECT_EQ(DefaultIcon(), module + ",-101");
  // After the update, the system list's picture at the bin's slot names the EMPTY icon as well.
  EXPECT_EQ(BinPicture(), module + ",-101");
  EXPECT_NE(platform::IconPicture(module + ",-101").find("<svg"), std::string::npos);

  // The file is not in any index, so the bin still counts as empty.
  WriteHostFile(machine_.Host('C', "EMBERIZE/stray.bin"), "not listed");  // a stray file: still empty
  UpdateIcon();
  EXPECT_EQ(DefaultIcon(), module + ",-101");

  // Giving C's info.shr content makes its stored size nonzero, which switches to FULL, the -102
  // icon.
  WriteHostFile(machine_.Host('C', "EMBERIZE/info.shr"), "C:\\a\r\nC:\\EMBERIZE\\C1\r\n");
  UpdateIcon();
  EXPECT_EQ(DefaultIcon(), module + ",-102");
  EXPECT_EQ(BinPicture(), module + ",-102");
  EXPECT_TRUE(IsBinEmpty() == false);
}

TEST_F(BinIconTest, WhatIsMissingStopsTheUpdateQuietly) {
  // A DefaultIcon without an EMPTY value: the default becomes empty and there is no icon to load.
  SetValue(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kEmberboxFolderClsid + "\\DefaultIcon", "EMPTY", "");
  UpdateIcon();
  EXPECT_EQ(DefaultIcon(), "");
  // With C removable there is no fixed drive. IsBinEmpty adds nothing and picks EMPTY, whose value
  // is written before the update stops.
  machine_.AddDrive('C', "removable");  // no fixed drive: the registry step runs all the same
  SetValue(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kEmberboxFolderClsid + "\\DefaultIcon", "EMPTY", "x,-101");
  UpdateIcon();
  EXPECT_EQ(DefaultIcon(), "x,-101");
}

// Records the messages a window gets, in a child process, and reports them over the child's pipe.
struct RecordedWindow {
  const char* class_name;
  const char* title;
  bool hangs;
};

TEST_F(BinIconTest, TheRefreshReachesEveryLiveWindowPastAHungOne) {
  // Each send now waits at most 300 ms, much shorter than the hung window's 5-second sleep.
  platform::SetSendMessageTimeout(std::chrono::milliseconds(300));
  const RecordedWindow windows[] = {{"Progman", "Program Manager", false},
                                    {"CabinetWClass", "Docs", false},
                                    {"ExploreWClass", "Work", false},
                                    {"CabinetWClass", "Hung", true},
                                    {"Notepad", "Other", false}};
  std::vector<std::unique_ptr<testing::ChildProcess>> children;
  for (const RecordedWindow& w : windows) {
    children.push_back(std::make_unique<testing::ChildProcess>([w](testing::ChildProcess& self) {
      std::atomic<int> seen{0};
      std::string log;
      HWND window = platform::CreateTopLevelWindow(w.class_name, w.title, [&](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT {
        if (w.hangs) std::this_thread::sleep_for(std::chrono::seconds(5));
        if (m == WM_COMMAND || m == WM_WININICHANGE) {
          log += std::to_string(m) + ":" + std::to_string(wp) + " ";
          ++seen;
        }
        return 0;
      });
      // 'r' tells the parent the window exists; the parent waits for it before starting the next
      // child.
      self.Send(window ? 'r' : 'x');
      self.Receive();  // until the test is done
      // The count goes back as one digit: three messages give '3'.
      self.Send(static_cast<char>('0' + seen.load()));
      // A child exits with 0 only if it got nothing, or exactly the three refresh messages in
      // order.
      return log == "273:41061 273:41504 26:0 " || seen == 0 ? 0 : 1;
    }));
    ASSERT_EQ(children.back()->Receive(), 'r');
  }
  auto start = std::chrono::steady_clock::now();
  // Index 0 sends only the messages, with no shell change notice.
  RefreshShellWindows(0);
  // Three 300 ms timeouts for the hung window stay well under 3 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "a hung window held the refresh";
  const char expected[] = {'3', '3', '3', '0', '0'};  // the hung window never answered; Notepad is no browser
  for (size_t i = 0; i < children.size(); ++i) {
    children[i]->Send('q');
    EXPECT_EQ(children[i]->Receive(), expected[i]) << windows[i].title;
    // The hung child's exit status is not checked.
    if (!windows[i].hangs) {
      EXPECT_EQ(children[i]->Wait(), 0) << windows[i].title;
    }
  }
  // Restores the default so the short timeout does not carry into other tests.
  platform::SetSendMessageTimeout(platform::kDefaultSendMessageTimeout);
}

// Without the system image list there is no picture to replace; the desktop is still refreshed.
TEST_F(BinIconTest, NoImageListStillRefreshesTheWindows) {
  testing::ChildProcess desktop([](testing::ChildProcess& self) {
    std::atomic<int> seen{0};
    HWND window = platform::CreateTopLevelWindow("Progman", "Program Manager", [&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
      if (m == WM_COMMAND || m == WM_WININICHANGE) ++seen;
      return 0;
    });
    self.Send(window ? 'r' : 'x');
    self.Receive();
    self.Send(static_cast<char>('0' + seen.load()));
    return 0;
  });
  ASSERT_EQ(desktop.Receive(), 'r');
  // The first shell-info lookup, My Computer's, fails and yields no list; the later lookup for the
  // bin still succeeds.
  platform::SetFaultHook(platform::FailNth(platform::FaultPoint::kShellInfo, 1));  // My Computer's: the list
  UpdateIcon();
  platform::SetFaultHook({});
  // No index file holds anything, so the EMPTY value, -101, was written.
  EXPECT_EQ(DefaultIcon(), std::string(EMBERBOX_MODULE_PATH) + ",-101");
  desktop.Send('q');
  // All three messages arrived, so the refresh ran without the image list.
  EXPECT_EQ(desktop.Receive(), '3');
  EXPECT_EQ(desktop.Wait(), 0);
}

}  // namespace
}  // namespace emberbox::restore
