// SHFileOperationA: moving, copying and deleting files and whole folders, as the shell does it.
//
// A move is a rename(2) inside one host file system: it never copies, so it fails (nonzero) where a
// rename cannot reach, such as another file system. A copy (FO_COPY) copies files, links (as links) and
// whole folders, with their permissions and last-write times, to the place a move would take them.
// Missing folders of the target are created; an existing folder target receives the source inside it.
// An existing file target is replaced without asking under FOF_NOCONFIRMATION; otherwise the
// "Confirm File Replace" question (Yes, No the default, Cancel) is asked first: No leaves that item
// and goes on with the next, Cancel ends the operation (ERROR_CANCELLED, fAnyOperationsAborted set). A delete is recursive and final (there is no recycle bin); links are deleted, never
// followed. Every failure shows the platform's error message (error_report.h) unless FOF_NOERRORUI is
// given, and returns a nonzero code.
#pragma once

#include <string>

#include "platform/base/windef.h"

constexpr UINT FO_MOVE = 0x0001;
constexpr UINT FO_COPY = 0x0002;
constexpr UINT FO_DELETE = 0x0003;
constexpr UINT FO_RENAME = 0x0004;

using FILEOP_FLAGS = WORD;
constexpr FILEOP_FLAGS FOF_MULTIDESTFILES = 0x0001;
constexpr FILEOP_FLAGS FOF_SILENT = 0x0004;
constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x0010;
constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x0040;
constexpr FILEOP_FLAGS FOF_NOERRORUI = 0x0400;
// This platform's own flag, for FO_MOVE with one target: the target is a new name, taken as written
// (no entry equal to it ignoring case is looked for, which would read the whole folder, and it is never
// a folder to move into), and whatever already has that exact name is never replaced: the check and
// the rename are one step of the file system (RENAME_NOREPLACE), so an entry that appears at any moment
// before is never lost. Such a refusal returns ERROR_ALREADY_EXISTS and is not reported, since the
// caller tries another name. Where the host file system cannot refuse in one step, the name is checked
// just before an ordinary rename.
constexpr FILEOP_FLAGS FOF_NEWNAMEONLY = 0x8000;

// Result codes beyond the Win32 error codes.
constexpr int DE_SAMEFILE = 0x71;
constexpr int DE_DESTSUBTREE = 0x76;
constexpr int DE_INVALIDFILES = 0x7C;

struct SHFILEOPSTRUCTA {
  HWND hwnd;
  UINT wFunc;
  LPCSTR pFrom;  // paths, each NUL-terminated, the list ending with an extra NUL
  LPCSTR pTo;    // for FO_MOVE: one target, or one per source with FOF_MULTIDESTFILES
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  LPCSTR lpszProgressTitle;
};

// 0 when every item was handled; otherwise the first failure's code, and the items after it are left.
int SHFileOperationA(SHFILEOPSTRUCTA* operation);

namespace emberbox::platform {

// Shows the message SHFileOperationA shows when operation `function` (FO_MOVE, FO_COPY, FO_DELETE)
// fails on `item` (a Windows path; "" for the items as a whole) with Win32 error `error`: for the
// callers that do the same work another way (on an open file, say) and tell its failure alike.
void ReportFileOperationFailure(UINT function, const std::string& item, DWORD error);

}  // namespace emberbox::platform
