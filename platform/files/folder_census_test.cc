/*
 * Checks that CountFilesInTree counts every entry that is not a folder, at any depth and under any
 * name, without entering links, and that it refuses any path that is not a real folder.
 */
#include "platform/files/folder_census.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <gtest/gtest.h>

#include "platform/base/last_error.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::MakeHostFolders;
using testing::TempMachine;
using testing::WriteHostFile;

TEST(FolderCensusTest, CountsEveryEntryButFoldersAtAnyDepthWhateverItsName) {
  TempMachine machine;
  const std::string top = machine.Host('C', "Top");
  // "Empty" adds nothing to the count; only the entries inside folders are counted.
  MakeHostFolders(top + "/Sub/Empty");
  WriteHostFile(top + "/a.txt", "1");
  WriteHostFile(top + "/.hidden", "2");
  WriteHostFile(top + "/meeting: notes?", "3");  // a name Windows cannot hold as it is
  WriteHostFile(top + "/Sub/b.txt", "4");
  // Links are counted and never entered: the folder behind this one holds two files.
  MakeHostFolders(machine.Host('C', "Elsewhere"));
  WriteHostFile(machine.Host('C', "Elsewhere/x"), "x");
  WriteHostFile(machine.Host('C', "Elsewhere/y"), "y");
  // The link counts as one entry; x and y behind it must not be counted.
  ASSERT_EQ(symlink(machine.Host('C', "Elsewhere").c_str(), (top + "/Sub/link").c_str()), 0);
  ASSERT_EQ(mkfifo((top + "/Sub/fifo").c_str(), 0666), 0);
  // A bound Unix socket leaves a socket entry in the folder, which is counted even after the
  // descriptor is closed.
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = top + "/Sub/socket";
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(sock);
  // A file below the host's path limit, which no call by path reaches.
  testing::WriteDeepHostFile(top + "/Sub", 24, "deep");

  ULONGLONG files = 0;
  ASSERT_TRUE(CountFilesInTree("C:\\Top", &files)) << GetLastError();
  EXPECT_EQ(files, 8u);  // a.txt, .hidden, meeting, b.txt, link, fifo, socket, deep.txt
  // The long form, a different case and a trailing separator are all accepted; an empty folder
  // counts zero.
  ASSERT_TRUE(CountFilesInTree("\\\\?\\C:\\TOP\\sub\\Empty\\", &files));
  EXPECT_EQ(files, 0u);
}

TEST(FolderCensusTest, OnlyAFolderIsCounted) {
  TempMachine machine;
  WriteHostFile(machine.Host('C', "file"), "x");
  MakeHostFolders(machine.Host('C', "Folder"));
  ASSERT_EQ(symlink(machine.Host('C', "Folder").c_str(), machine.Host('C', "link").c_str()), 0);
  struct Case {
    const char* path;
    DWORD error;
  } cases[] = {
      {"C:\\missing", ERROR_PATH_NOT_FOUND},
      {"C:\\file", ERROR_DIRECTORY},
      {"C:\\link", ERROR_DIRECTORY},
  };
  for (const Case& c : cases) {
    ULONGLONG files = 0;
    EXPECT_FALSE(CountFilesInTree(c.path, &files)) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
}

}  // namespace
}  // namespace emberbox::platform
