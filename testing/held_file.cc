/*
 * Keeps a file open in a child process: the child opens it, reports 'o' or 'x', then blocks until
 * the destructor sends a byte, and only then closes it.
 */
#include "testing/held_file.h"

#include "platform/files/file_handle.h"

namespace emberbox::testing {

HeldByAnotherProcess::HeldByAnotherProcess(std::string path, DWORD access, DWORD share)
    : child_([path = std::move(path), access, share](ChildProcess& self) {
        HANDLE file = CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
        // The constructor blocks on this byte, so opened() is settled before construction ends.
        self.Send(file == INVALID_HANDLE_VALUE ? 'x' : 'o');
        self.Receive();  // until the parent lets go
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        return 0;
      }),
      opened_(child_.Receive() == 'o') {}

HeldByAnotherProcess::~HeldByAnotherProcess() {
  child_.Send('!');
  child_.Wait();
}

}  // namespace emberbox::testing
