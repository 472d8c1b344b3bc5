// The bin's launcher on the desktop: its Icon line follows the picture the registry shows for the bin,
// rewritten whole and only in a launcher of this integration and this machine, keeping its mode; and
// the process's image-change notices are what bring it along.
#include "desktop/bin_launcher.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "desktop/file_replace.h"
#include "platform/base/machine.h"
#include "platform/com/com_object.h"
#include "platform/registry/registry.h"
#include "desktop/desktop_menus.h"
#include "platform/windows/windows.h"
#include "store/class_ids.h"
#include "testing/temp_machine.h"

namespace emberbox::desktop {
namespace {

class BinLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = machine_.root() + "/Desktop/" + kLauncherName;
    std::string error;
    ASSERT_TRUE(ReplaceFile(path_, BinLauncherText("emberbox-explorer --bin %F", BinPicture::kEmpty,
                                                   platform::MachineHome()), 0755, &error)) << error;
  }
  // Registers the bin's icons and shows `shown` (EMPTY or FULL) as UpdateIcon does.
  static void Show(const char* shown) {
    const std::string key = std::string("CLSID\\") + kEmberboxFolderClsid + "\\DefaultIcon";
    platform::CreateRegKey(HKEY_CLASSES_ROOT, key, "EMPTY", "/lib/Emberbox.so,-101");
    platform::CreateRegKey(HKEY_CLASSES_ROOT, key, "FULL", "/lib/Emberbox.so,-102");
    platform::CreateRegKey(HKEY_CLASSES_ROOT, key, "", platform::ReadStringValue(HKEY_CLASSES_ROOT, key, shown));
  }
  std::string Icon() const {
    std::string text;
    ReadWholeFile(path_, &text);
    const size_t at = text.find("\nIcon=");
    return at == std::string::npos ? "" : text.substr(at + 6, text.find('\n', at + 1) - at - 6);
  }

  testing::TempMachine machine_;
  std::string path_;
};

TEST_F(BinLauncherTest, TheRegisteredPictureIsTheOneTheLauncherGets) {
  EXPECT_EQ(RegisteredBinPicture(), BinPicture::kEmpty);  // not registered
  Show("FULL");
  EXPECT_EQ(RegisteredBinPicture(), BinPicture::kFull);
  std::string error;
  ASSERT_TRUE(ShowPictureOnLauncher(path_, RegisteredBinPicture(), &error)) << error;
  EXPECT_EQ(Icon(), kFullIcon);
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);  // still runnable from the desktop
  Show("EMPTY");
  ASSERT_TRUE(ShowPictureOnLauncher(path_, RegisteredBinPicture(), &error)) << error;
  EXPECT_EQ(Icon(), kEmptyIcon);
}

// Only this machine's launcher of this integration is touched: a test's machine, or a file of the
// user's own, stays as it is.
TEST_F(BinLauncherTest, ALauncherOfAnotherMachineOrOfTheUserIsLeftAlone) {
  const std::string theirs[] = {
      BinLauncherText("x --bin %F", BinPicture::kEmpty, "/some/other/machine"),
      "[Desktop Entry]\nType=Application\nName=Emberbox\nIcon=emberbox-empty\nExec=mine\nX-Emberbox-Machine=" +
          platform::MachineHome() + "\n",
  };
  for (const std::string& text : theirs) {
    std::string error;
    ASSERT_TRUE(ReplaceFile(path_, text, 0644, &error));
    EXPECT_TRUE(ShowPictureOnLauncher(path_, BinPicture::kFull, &error));
    std::string now;
    ASSERT_TRUE(ReadWholeFile(path_, &now));
    EXPECT_EQ(now, text);
  }
  std::string error;
  EXPECT_TRUE(ShowPictureOnLauncher(machine_.root() + "/nowhere/Emberbox.desktop", BinPicture::kFull, &error));
}

TEST_F(BinLauncherTest, TheProcesssImageChangeNoticeBringsTheLauncherAlong) {
  setenv("XDG_DESKTOP_DIR", (machine_.root() + "/Desktop").c_str(), 1);
  const std::string saved_config = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  setenv("XDG_CONFIG_HOME", (machine_.root() + "/config").c_str(), 1);  // no user-dirs.dirs there
  FollowBinIconOnDesktop();
  Show("FULL");
  DWORD index = 7;
  SHChangeNotify(SHCNE_UPDATEIMAGE, SHCNF_DWORD, &index, nullptr);
  EXPECT_EQ(Icon(), kFullIcon);
  Show("EMPTY");
  SHChangeNotify(0x00000001 /* another event */, SHCNF_DWORD, &index, nullptr);
  EXPECT_EQ(Icon(), kFullIcon);
  SHChangeNotify(SHCNE_UPDATEIMAGE, SHCNF_DWORD, &index, nullptr);
  EXPECT_EQ(Icon(), kEmptyIcon);
  platform::SetShellChangeHook(nullptr);
  unsetenv("XDG_DESKTOP_DIR");
  if (saved_config.empty()) {
    unsetenv("XDG_CONFIG_HOME");
  } else {
    setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
  }
}

TEST(BinLauncherTextTest, AMarkedPictureIsStillAPictureAndCarriesTheMark) {
  const std::string marked = MarkedPicture("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  EXPECT_TRUE(HasDesktopMark(marked));
  EXPECT_EQ(marked.rfind("<!--\n", 0), 0u);
  EXPECT_NE(marked.find("-->\n<svg"), std::string::npos);
  EXPECT_EQ(WithPicture("[Desktop Entry]\nIcon=emberbox-empty\nName=x\n", BinPicture::kFull),
            "[Desktop Entry]\nIcon=emberbox-full\nName=x\n");
}

}  // namespace
}  // namespace emberbox::desktop
