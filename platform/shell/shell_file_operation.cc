/*
 * Carries out SHFileOperationA's delete, move and copy on the host file system. Operation::Run
 * walks pFrom's NUL-separated list, pairs each item with a target from pTo and dispatches it. Each
 * item is resolved to a host path with ResolveWindowsPath before any POSIX call. Failures go
 * through Fail, which sets the last error, reports to the user unless FOF_NOERRORUI is set, and
 * ends the whole run with its code; a replace answered No skips only that item. Any change to a
 * folder or link calls ForgetResolvedFolders so that cached path resolutions are dropped.
 */
#include "platform/shell/shell_file_operation.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/base/error_report.h"
#include "platform/base/fault_injection.h"
#include "platform/files/host_file.h"
#include "platform/base/last_error.h"
#include "platform/files/host_names.h"
#include "platform/files/new_name.h"
#include "platform/files/paths.h"
#include "platform/files/resolution_scope.h"
#include "platform/files/share_lock.h"
#include "platform/ui/message_box.h"

using namespace emberbox::platform;

namespace {

// The list is a run of NUL-terminated strings ended by an empty one: "a\0b\0\0" gives {"a", "b"}.
// Each step skips the string just stored plus its NUL. A null list gives an empty vector.
std::vector<std::string> SplitList(LPCSTR list) {
  std::vector<std::string> items;
  if (!list) return items;
  for (const char* p = list; *p; p += items.back().size() + 1) items.emplace_back(p);
  return items;
}

// "C:\\dir\\y.txt" gives "y.txt"; a name with no separator is returned whole.
std::string BaseName(const std::string& windows) {
  size_t cut = windows.find_last_of("\\/:");
  return cut == std::string::npos ? windows : windows.substr(cut + 1);
}

// Deletes a folder's content and the folder, never following links. Returns an errno value.
int RemoveTree(int parent_fd, const char* name) {
  struct stat st {};
  // AT_SYMLINK_NOFOLLOW means a link to a folder is unlinked as a name and never entered.
  if (fstatat(parent_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return unlinkat(parent_fd, name, 0) == 0 ? 0 : errno;
  // If the name has become a link since fstatat, O_NOFOLLOW makes this open fail instead of
  // entering the link's target.
  int fd = openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    int error = errno;
    close(fd);
    return error;
  }
  // All names are collected before any removal, so the directory stream is never read while the
  // folder is changing.
  std::vector<std::string> children;
  while (dirent* entry = readdir(dir)) {
    std::string_view child(entry->d_name);
    if (child != "." && child != "..") children.emplace_back(child);
  }
  int error = 0;
  for (const auto& child : children) {
    // A failed child does not stop the loop, so as much as possible is removed, and the first
    // error is kept. dirfd stays valid until closedir.
    if (int e = RemoveTree(dirfd(dir), child.c_str()); e && !error) error = e;
  }
  closedir(dir);
  // A folder that still holds a child cannot be removed, so the child's error is returned.
  if (error) return error;
  return unlinkat(parent_fd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

// Creates the missing folders of a host path below `root`. Returns an errno value.
int MakeFolders(const std::string& folder, const std::string& root) {
  // The recursion stops at root, whose folders are taken to exist. Worked example: with folder
  // "/r/a/b" and root "/r", neither of which exists, it recurses to "/r/a" and then "/r" (size <=
  // root, so 0), makes "/r/a", then makes "/r/a/b".
  if (folder.size() <= root.size()) return 0;
  struct stat st {};
  // An existing non-folder in the way gives ENOTDIR.
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  size_t slash = folder.find_last_of('/');
  if (int error = MakeFolders(folder.substr(0, slash), root)) return error;
  // EEXIST counts as success, since the folder may have been made in the meantime.
  if (mkdir(folder.c_str(), 0777) != 0) return errno == EEXIST ? 0 : errno;
  // A new folder makes cached resolutions of the paths below it stale.
  ForgetResolvedFolders();
  return 0;
}

// Copies a file, a link or a whole folder (never following links) to `target`, which must not exist
// as anything but a file that a file takes the place of. Returns an errno value.
int CopyTree(const std::string& source, const std::string& target) {
  struct stat st {};
  if (lstat(source.c_str(), &st) != 0) return errno;
  if (S_ISLNK(st.st_mode)) {
    // The buffer is sized from the length lstat reports, plus one, or 4096 when lstat reports 0.
    // readlink writes no NUL, so the string is cut to the length it returns.
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t length = readlink(source.c_str(), link.data(), link.size());
    if (length < 0) return errno;
    link.resize(static_cast<size_t>(length));
    // symlink fails on a name that already exists, so any file or link at the target is removed
    // first.
    unlink(target.c_str());
    return symlink(link.c_str(), target.c_str()) == 0 ? 0 : errno;
  }
  if (S_ISDIR(st.st_mode)) {
    // EEXIST is accepted, so copying onto an existing folder merges into it. The new folder takes
    // the source's mode bits.
    if (mkdir(target.c_str(), st.st_mode & 07777) != 0 && errno != EEXIST) return errno;
    DIR* dir = opendir(source.c_str());
    if (!dir) return errno;
    std::vector<std::string> children;
    while (dirent* entry = readdir(dir)) {
      std::string_view child(entry->d_name);
      if (child != "." && child != "..") children.emplace_back(child);
    }
    closedir(dir);
    for (const auto& child : children) {
      // Unlike RemoveTree, the first failed child ends the copy. What was already copied stays.
      if (int error = CopyTree(source + "/" + child, target + "/" + child)) return error;
    }
    return 0;
  }
  // Sockets, FIFOs and devices are not copied.
  if (!S_ISREG(st.st_mode)) return EINVAL;
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  // O_NOFOLLOW makes a link at the target fail the open instead of being written through. O_TRUNC
  // replaces an existing file's content.
  int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, st.st_mode & 07777);
  if (out < 0) {
    int error = errno;
    close(in);
    return error;
  }
  int error = 0;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0) {
      // A read interrupted by a signal is simply retried.
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (got == 0) break;
    // write may take only part of the buffer, so this loops until all `got` bytes are written.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(out, buffer + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      done += put;
    }
    if (error) break;
  }
  // The access and modification times are carried over only when all the data was written.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (!error) futimens(out, times);
  if (close(out) != 0 && !error) error = errno;
  close(in);
  // A partial copy is removed, so a failed copy leaves no truncated file behind.
  if (error) unlink(target.c_str());
  return error;
}

class Operation {
 public:
  explicit Operation(SHFILEOPSTRUCTA& op) : op_(op) {}

  int Run() {
    std::vector<std::string> from = SplitList(op_.pFrom);
    std::vector<std::string> to = SplitList(op_.pTo);
    // With no source items, the result is DE_INVALIDFILES and no item is named in the report.
    if (from.empty()) return Fail(DE_INVALIDFILES, "", ERROR_INVALID_PARAMETER);
    for (size_t i = 0; i < from.size(); ++i) {
      int result = 0;
      switch (op_.wFunc) {
        case FO_DELETE:
          result = Delete(from[i]);
          break;
        case FO_MOVE: {
          // With FOF_MULTIDESTFILES, from[i] pairs with to[i], and the run fails when to is
          // shorter. Otherwise every item goes to to[0], and into it as a folder when there is
          // more than one source: from {"C:\\a","C:\\b"} and to {"C:\\D"} give "C:\\D\\a" and
          // "C:\\D\\b".
          bool multi = op_.fFlags & FOF_MULTIDESTFILES;
          if (to.empty() || (multi && i >= to.size())) return Fail(DE_INVALIDFILES, from[i], ERROR_INVALID_PARAMETER);
          result = Move(from[i], multi ? to[i] : to[0], from.size() > 1 && !multi);
          break;
        }
        case FO_COPY: {
          bool multi = op_.fFlags & FOF_MULTIDESTFILES;
          if (to.empty() || (multi && i >= to.size())) return Fail(DE_INVALIDFILES, from[i], ERROR_INVALID_PARAMETER);
          result = Copy(from[i], multi ? to[i] : to[0], from.size() > 1 && !multi);
          break;
        }
        default:
          // An unknown wFunc gives ERROR_NOT_SUPPORTED, both as the result and as the last error.
          return Fail(ERROR_NOT_SUPPORTED, from[i], ERROR_NOT_SUPPORTED);
      }
      // A declined item is skipped. Any other nonzero result ends the run, and earlier items stay
      // done.
      if (result == kDeclined) continue;
      if (result) return result;
    }
    return 0;
  }

 private:
  // An item the replace question was answered No for: it is left, and the operation goes on.
  static constexpr int kDeclined = -1;

  // Without FOF_NOCONFIRMATION, a file in the way of `host_target` is replaced only when the question
  // says Yes: kDeclined for No, ERROR_CANCELLED for Cancel (which ends the operation), 0 for Yes or when
  // nothing is in the way.
  int ConfirmReplace(const std::string& host_target) {
    struct stat existing {};
    // There is nothing to ask when confirmation is off, when nothing exists at the target, or when
    // what exists is a folder. A folder is merged, or refused by Transfer when the kinds differ.
    if ((op_.fFlags & FOF_NOCONFIRMATION) || lstat(host_target.c_str(), &existing) != 0 || S_ISDIR(existing.st_mode)) {
      return 0;
    }
    // The question shows the Windows form of the host target's last name.
    const std::string name = WindowsNameOf(host_target.substr(host_target.find_last_of('/') + 1));
    const std::string text = "This folder already contains a file named '" + name +
                             "'.\r\rWould you like to replace the existing file with this one?";
    const int answer = MessageBoxA(op_.hwnd, text.c_str(), "Confirm File Replace",
                                   MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer == IDYES) return 0;
    if (answer == IDNO) return kDeclined;
    // Any answer other than Yes or No is treated as Cancel and marks the operation aborted.
    op_.fAnyOperationsAborted = TRUE;
    SetLastError(ERROR_CANCELLED);
    return static_cast<int>(ERROR_CANCELLED);
  }

  // code becomes Run's return value and error becomes the last error. The report names the item as
  // given; an empty item means all the items.
  int Fail(int code, const std::string& item, DWORD error) {
    SetLastError(error);
    if (!(op_.fFlags & FOF_NOERRORUI)) ReportFileOperationFailure(op_.wFunc, item, error);
    return code;
  }

  int Delete(const std::string& item) {
    ResolvedPath source;
    // Resolution errors are returned as they come, and the same code doubles as the last error.
    if (DWORD error = ResolveWindowsPath(item, &source)) return Fail(static_cast<int>(error), item, error);
    if (source.missing) return Fail(static_cast<int>(ERROR_FILE_NOT_FOUND), item, ERROR_FILE_NOT_FOUND);
    if (source.is_root) return Fail(static_cast<int>(ERROR_ACCESS_DENIED), item, ERROR_ACCESS_DENIED);
    // Checked for regular files only: a file whose holder has denied deletion gives a sharing
    // violation before anything is removed.
    if (S_ISREG(source.st.st_mode) && IsDeleteDenied(source.parent_fd, source.AtName())) {
      return Fail(static_cast<int>(ERROR_SHARING_VIOLATION), item, ERROR_SHARING_VIOLATION);
    }
    if (FaultAt(FaultPoint::kDelete)) return Fail(static_cast<int>(ERROR_GEN_FAILURE), item, ERROR_GEN_FAILURE);
    int error = 0;
    if (!S_ISDIR(source.st.st_mode)) {
      // A file or a link goes with its name alone.
      error = unlinkat(source.parent_fd, source.AtName(), 0) == 0 ? 0 : errno;
    } else {
      // A folder is removed through a freshly opened descriptor on the parent's host path, and
      // RemoveTree gets the name relative to it.
      int parent = open(source.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (parent < 0) return FailErrno(errno, item);
      error = RemoveTree(parent, source.name.c_str());
      close(parent);
    }
    // Cached resolutions are forgotten before the error is checked, because a failed tree removal
    // may still have removed some folders.
    if (!S_ISREG(source.st.st_mode)) ForgetResolvedFolders();
    if (error) return FailErrno(error, item);
    SetLastError(ERROR_SUCCESS);
    return 0;
  }

  int Move(const std::string& item, const std::string& target, bool into_folder) {
    return Transfer(item, target, into_folder, /*copy=*/false);
  }

  // A copy goes where a move would, by the same rules; nothing of the source changes.
  int Copy(const std::string& item, const std::string& target, bool into_folder) {
    return Transfer(item, target, into_folder, /*copy=*/true);
  }

  // Moves or copies `item` to `target`, or into it when it is a folder (or `into_folder`).
  int Transfer(const std::string& item, const std::string& target, bool into_folder, bool copy) {
    ResolvedPath source, dest;
    if (DWORD error = ResolveWindowsPath(item, &source)) return Fail(static_cast<int>(error), item, error);
    if (source.missing) return Fail(static_cast<int>(ERROR_FILE_NOT_FOUND), item, ERROR_FILE_NOT_FOUND);
    if (source.is_root) return Fail(static_cast<int>(ERROR_ACCESS_DENIED), item, ERROR_ACCESS_DENIED);
    // FOF_NEWNAMEONLY applies only to moves; copies ignore it.
    if (!copy && (op_.fFlags & FOF_NEWNAMEONLY)) return MoveToNewName(item, source, target);
    if (DWORD error = ResolveWindowsPath(target, &dest)) return Fail(static_cast<int>(error), item, error);

    const struct stat& source_st = source.st;
    struct stat dest_st {};
    std::string host_target = dest.host;
    // The target counts as a folder when it exists (missing is zero) and stat, which follows
    // links, finds a directory; a link to a folder therefore counts too.
    const bool dest_is_folder = dest.missing == ERROR_SUCCESS && stat(dest.host.c_str(), &dest_st) == 0 &&
                                S_ISDIR(dest_st.st_mode);
    if (into_folder || dest_is_folder) {
      // The target is a folder: the item goes inside it under its own name.
      if (!dest_is_folder && dest.missing == ERROR_SUCCESS) {
        return Fail(static_cast<int>(ERROR_PATH_NOT_FOUND), item, ERROR_PATH_NOT_FOUND);
      }
      host_target = dest.host + "/" + source.name;
    }
    // An item moved or copied onto itself is refused.
    if (host_target == source.host) return Fail(DE_SAMEFILE, item, ERROR_ALREADY_EXISTS);
    // A folder cannot go into itself or its own subtree, as in "/r/a" to "/r/a/b/a".
    if (S_ISDIR(source_st.st_mode) && IsBelow(host_target, source.host)) {
      return Fail(DE_DESTSUBTREE, item, ERROR_ACCESS_DENIED);
    }
    // The target must stay below the root of the resolved destination.
    if (!IsBelow(host_target, dest.root)) return Fail(static_cast<int>(ERROR_ACCESS_DENIED), item, ERROR_ACCESS_DENIED);
    // Moving a file whose deletion is denied is refused, as in Delete. A copy only reads the
    // source and goes ahead.
    if (!copy && S_ISREG(source_st.st_mode) && IsDeleteDenied(source.parent_fd, source.AtName())) {
      return Fail(static_cast<int>(ERROR_SHARING_VIOLATION), item, ERROR_SHARING_VIOLATION);
    }
    size_t slash = host_target.find_last_of('/');
    // The target's parent folders are made before the remaining checks, and they stay if those
    // checks fail.
    if (int error = MakeFolders(host_target.substr(0, slash), dest.root)) return FailErrno(error, item);
    struct stat existing {};
    // A file over a folder, or a folder over a file, is refused. Same kinds go on to the replace
    // question.
    if (lstat(host_target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode) != S_ISDIR(source_st.st_mode)) {
      return Fail(static_cast<int>(ERROR_ALREADY_EXISTS), item, ERROR_ALREADY_EXISTS);
    }
    // kDeclined and ERROR_CANCELLED go back to Run as they are. Cancel has already set the last
    // error, without a report.
    if (int asked = ConfirmReplace(host_target)) return asked;
    if (copy) {
      const int error = CopyTree(source.host, host_target);
      // Cached resolutions are forgotten even on error, since CopyTree may already have made
      // folders.
      if (!S_ISREG(source_st.st_mode)) ForgetResolvedFolders();
      if (error) return FailErrno(error, item);
    } else {
      if (FaultAt(FaultPoint::kRename)) return Fail(static_cast<int>(ERROR_GEN_FAILURE), item, ERROR_GEN_FAILURE);
      // The source is named by its parent descriptor and name, and the target by its full host
      // path.
      if (renameat(source.parent_fd, source.AtName(), AT_FDCWD, host_target.c_str()) != 0) {
        // renameat gives EINVAL when a folder is moved into its own subtree, which is reported as
        // DE_DESTSUBTREE.
        if (errno == EINVAL) return Fail(DE_DESTSUBTREE, item, ERROR_ACCESS_DENIED);
        return FailErrno(errno, item);
      }
      if (!S_ISREG(source_st.st_mode)) ForgetResolvedFolders();
    }
    SetLastError(ERROR_SUCCESS);
    return 0;
  }

  // FOF_NEWNAMEONLY: `target`'s folder must exist; its last name is used as written.
  int MoveToNewName(const std::string& item, const ResolvedPath& source, const std::string& target) {
    ResolvedFolder folder;
    std::string name;
    // ResolveNewName resolves only the folder; the last name is kept as written.
    if (DWORD error = ResolveNewName(target, &folder, &name)) return Fail(static_cast<int>(error), item, error);
    const struct stat& source_st = source.st;
    const std::string host_target = folder.host + "/" + name;
    if (host_target == source.host) return Fail(DE_SAMEFILE, item, ERROR_ALREADY_EXISTS);
    if (S_ISDIR(source_st.st_mode) && IsBelow(host_target, source.host)) {
      return Fail(DE_DESTSUBTREE, item, ERROR_ACCESS_DENIED);
    }
    if (!IsBelow(host_target, folder.root)) return Fail(static_cast<int>(ERROR_ACCESS_DENIED), item, ERROR_ACCESS_DENIED);
    if (S_ISREG(source_st.st_mode) && IsDeleteDenied(source.parent_fd, source.AtName())) {
      return Fail(static_cast<int>(ERROR_SHARING_VIOLATION), item, ERROR_SHARING_VIOLATION);
    }
    if (FaultAt(FaultPoint::kRename)) return Fail(static_cast<int>(ERROR_GEN_FAILURE), item, ERROR_GEN_FAILURE);
    const int error = RenameToNewName(source.parent_fd, source.AtName(), source.host, folder, name);
    if (!S_ISREG(source_st.st_mode)) ForgetResolvedFolders();  // a folder or a link moved
    // An existing target name returns ERROR_ALREADY_EXISTS with no report, whatever FOF_NOERRORUI
    // says.
    if (error == EEXIST) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return static_cast<int>(ERROR_ALREADY_EXISTS);
    }
    if (error == EINVAL) return Fail(DE_DESTSUBTREE, item, ERROR_ACCESS_DENIED);
    if (error) return FailErrno(error, item);
    SetLastError(ERROR_SUCCESS);
    return 0;
  }

  int FailErrno(int error, const std::string& item) {
    // The Win32 code mapped from the errno value serves as both the return value and the last
    // error.
    DWORD code = Win32ErrorFromErrno(error);
    return Fail(static_cast<int>(code), item, code);
  }

  SHFILEOPSTRUCTA& op_;
};

}  // namespace

void emberbox::platform::ReportFileOperationFailure(UINT function, const std::string& item, DWORD error) {
  // Worked example: FO_COPY with "C:\\d\\a.txt" gives the title "Error Copying File or Folder" and
  // the text "Cannot copy a.txt: " followed by the error's message. Any function other than delete
  // or copy is worded as a move.
  const std::string verb = function == FO_DELETE ? "delete" : function == FO_COPY ? "copy" : "move";
  const std::string what = item.empty() ? std::string("the items") : BaseName(item);
  ReportError(function == FO_DELETE ? "Error Deleting File or Folder"
              : function == FO_COPY ? "Error Copying File or Folder"
                                    : "Error Moving File or Folder",
              "Cannot " + verb + " " + what + ": " + Win32ErrorMessage(error));
}

int SHFileOperationA(SHFILEOPSTRUCTA* operation) {
  // A null operation fails without a report, since there are no flags to read.
  if (!operation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<int>(ERROR_INVALID_PARAMETER);
  }
  // Reset before the run, so it reflects only this call's cancel.
  operation->fAnyOperationsAborted = FALSE;
  return Operation(*operation).Run();
}
