// The file systems of a set of folders, held open so that the writes made to their files meanwhile
// reach the device with one flush of each file system (syncfs) instead of one flush of each file.
//
// Add each folder before the writes it is to cover: a file system reports to a flush only the write
// errors met since it was added. Covers tells whether an open file lies on one of them (a file that
// is a mount point of its own does not); Flush writes out and flushes every file system added, and
// is a fault point (FaultPoint::kFlush) as FlushFileBuffers is.
#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

#include "platform/base/handles.h"

namespace emberbox::platform {

class FileSystemFlush {
 public:
  FileSystemFlush() = default;
  ~FileSystemFlush();
  FileSystemFlush(const FileSystemFlush&) = delete;
  FileSystemFlush& operator=(const FileSystemFlush&) = delete;

  // Adds the file system of the existing folder `folder` (a Windows path); false with the last error
  // when it cannot be opened, and nothing is added.
  bool Add(std::string_view folder);
  // Whether the open file `file` lies on a file system added.
  bool Covers(HANDLE file) const;
  // Flushes every file system added; FALSE with the last error when any flush failed or reported a
  // write error met since its folder was added. The file systems stay added.
  BOOL Flush();

 private:
  struct Held {
    dev_t device;
    int fd;
  };
  std::vector<Held> held_;
};

}  // namespace emberbox::platform
