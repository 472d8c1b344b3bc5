/*
 * Wraps the shell's file operations and the platform's open-handle moves and deletes for the bin.
 * OneItem builds the double-NUL lists for SHFileOperationA, and ShellMove, ShellDelete and
 * ShellMoveToNewName map its result code. The open-handle pair reports its own failures through
 * TellFailure, which keeps the last error for the caller.
 */
#include "store/file_services.h"

#include "platform/base/last_error.h"
#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "platform/files/file_time.h"
#include "platform/files/find_file.h"
#include "platform/shell/shell_file_operation.h"

namespace emberbox::store {

bool IsExistingFile(LPCSTR path) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(path, &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  // Only the first match's data is used, so the search handle is closed at once.
  FindClose(find);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  FILETIME local;
  WORD date, time;
  // It is the local time that must fit the MS-DOS range, so a file dated near either edge of that
  // range depends on the time zone.
  return FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) &&
         FileTimeToDosDateTime(&local, &date, &time);
}

namespace {

// Runs one operation on one path (and its one target), each list ended by two NULs.
int OneItem(UINT function, const std::string& from, const std::string* to, FILEOP_FLAGS flags = 0) {
  // One NUL ends the path and one ends the list; the extra NUL from c_str does no harm.
  std::string source = from + std::string(2, '\0');
  std::string target = to ? *to + std::string(2, '\0') : std::string();
  SHFILEOPSTRUCTA operation{};
  operation.wFunc = function;
  operation.pFrom = source.c_str();
  // A delete has no target, so pTo stays null.
  operation.pTo = to ? target.c_str() : nullptr;
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | flags;
  return SHFileOperationA(&operation);
}

}  // namespace

bool ShellMove(const std::string& from, const std::string& to) { return OneItem(FO_MOVE, from, &to) == 0; }

bool ShellDelete(const std::string& path) { return OneItem(FO_DELETE, path, nullptr) == 0; }

NewNameMove ShellMoveToNewName(const std::string& from, const std::string& to) {
  const int result = OneItem(FO_MOVE, from, &to, FOF_NEWNAMEONLY);
  // SHFileOperationA returns 0 on success. Its ERROR_ALREADY_EXISTS code is the one result treated
  // as a taken name; every other nonzero code counts as a failure.
  return result == 0                                         ? NewNameMove::kMoved
         : result == static_cast<int>(ERROR_ALREADY_EXISTS) ? NewNameMove::kNameTaken
                                                             : NewNameMove::kFailed;
}

namespace {

// Shows the shell's message for the failure of operation `function` on `item`, as the last error says
// it, which it keeps.
void TellFailure(UINT function, const std::string& item) {
  const DWORD error = GetLastError();
  platform::ReportFileOperationFailure(function, item, error);
  // The last error is restored after the report, so the caller still reads the failure's own code.
  SetLastError(error);
}

}  // namespace

NewNameMove MoveOpenToNewName(HANDLE file, const std::string& from, const std::string& to) {
  if (platform::MoveOpenFile(file, to.c_str())) return NewNameMove::kMoved;
  // A taken name is not reported, because the caller retries under another name.
  if (GetLastError() == ERROR_ALREADY_EXISTS) return NewNameMove::kNameTaken;
  TellFailure(FO_MOVE, from);
  return NewNameMove::kFailed;
}

bool DeleteOpen(HANDLE file, const std::string& path) {
  if (platform::DeleteOpenFile(file)) return true;
  TellFailure(FO_DELETE, path);
  return false;
}

}  // namespace emberbox::store
