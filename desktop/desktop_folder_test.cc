// The desktop folder as xdg-user-dir finds it: the user-dirs.dirs file's setting, with its escapes and
// $HOME, before the environment's, before $HOME/Desktop; none when it is the home folder.
#include "desktop/desktop_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "desktop/file_replace.h"
#include "testing/temp_machine.h"

namespace emberbox::desktop {
namespace {

// Every text is parsed with home "/h"; an empty expectation means the text sets no usable value.
TEST(DesktopFolderTest, TheSettingOfTheUserDirsFileIsReadAsItsWriterWritesIt) {
  // In the third case the escapes are undone and "$x" stays as text, since only $HOME is put in;
  // the value is kept because it starts with '/'.
  struct Case {
    const char* text;
    const char* folder;
  } cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/h/Desktop"},
      {"# comment\nXDG_DOWNLOAD_DIR=\"$HOME/dl\"\n  XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "/h/Bureau"},
      {"XDG_DESKTOP_DIR=\"/srv/my \\\"desk\\\" \\$x\"\n", "/srv/my \"desk\" $x"},
      {"XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n", "/h/b"},  // the last one counts
      {"XDG_DESKTOP_DIR=\"$HOME\"\n", "/h"},
      {"XDG_DESKTOP_DIR=\"relative/path\"\n", ""},
      {"XDG_DESKTOP_DIR=\"$HOME/unclosed\n", ""},
      {"XDG_DESKTOP_DIR_OLD=\"$HOME/x\"\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DesktopDirOf(c.text, "/h"), c.folder) << c.text;
}

// HOME and the XDG variables are changed for the whole process and put back at the end; the checks
// follow the order file, then XDG_DESKTOP_DIR, then $HOME/Desktop.
TEST(DesktopFolderTest, TheFileComesBeforeTheEnvironmentAndTheHomeFolderMeansNone) {
  testing::TempMachine machine;
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const std::string home = machine.root() + "/home", config = machine.root() + "/config";
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  unsetenv("XDG_DESKTOP_DIR");
  // No user-dirs.dirs exists yet under the temporary config folder and XDG_DESKTOP_DIR is unset,
  // so the default is used.
  EXPECT_EQ(UserDesktopFolder(), home + "/Desktop");
  setenv("XDG_DESKTOP_DIR", "/elsewhere/desk/", 1);
  // The trailing slash of the environment's value is trimmed.
  EXPECT_EQ(UserDesktopFolder(), "/elsewhere/desk");
  std::string error;
  ASSERT_TRUE(ReplaceFile(config + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", 0644, &error)) << error;
  // The file's setting now wins over the environment's value set above.
  EXPECT_EQ(UserDesktopFolder(), home + "/Schreibtisch");
  ASSERT_TRUE(ReplaceFile(config + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/\"\n", 0644, &error)) << error;
  // "$HOME/" expands to home with a slash, which trimming turns into home itself, so there is no
  // desktop.
  EXPECT_EQ(UserDesktopFolder(), "");
  unsetenv("XDG_DESKTOP_DIR");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace emberbox::desktop
