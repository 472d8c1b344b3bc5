/*
 * Finds the browser window showing a place by enumerating the machine's top-level windows for
 * class CabinetWClass and an exact title. It opens a new window only when none answers. OpenAlone
 * holds a machine-wide named mutex across the search and the window's construction, so a start at
 * the same moment in another process sees the new window. Locations come from the desktop's bin
 * item, or from a host folder turned into a Windows path.
 */
#include "explorer/single_window.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "explorer/item_sources.h"
#include "explorer/shell_window.h"
#include "platform/base/named_mutex.h"
#include "platform/files/file_handle.h"
#include "platform/files/paths.h"

namespace emberbox::explorer {

namespace {

constexpr char kOpeningMutex[] = "emberbox-explorer-window-alone";

struct Wanted {
  std::string title;
  HWND found = nullptr;
};

BOOL MatchBrowser(HWND window, LPARAM data) {
  auto& wanted = *reinterpret_cast<Wanted*>(data);
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  if (std::strcmp(name, "CabinetWClass") != 0) return TRUE;
  // Titles are compared as they are: two folders whose names differ in case are two places.
  std::string title(wanted.title.size() + 2, '\0');
  // The buffer holds one character more than the wanted title, so a longer title still reads as
  // longer and fails. Wanting "Emberbox" (8), a window titled "Emberbox 2" reads as "Emberbox "
  // and differs.
  const int length = GetWindowTextA(window, title.data(), static_cast<int>(title.size()));
  if (length < 0 || title.substr(0, static_cast<size_t>(length)) != wanted.title) return TRUE;
  wanted.found = window;
  // FALSE stops the enumeration at the first match.
  return FALSE;
}

}  // namespace

std::optional<ShellItem> FindBinItem() {
  for (ShellItem& item : ListDesktop()) {
    if (IsBin(item)) return std::move(item);
  }
  return std::nullopt;
}

HWND FindBrowserWindow(const BrowserWindow::Location& location) {
  Wanted wanted{BrowserWindow::TitleOf(location)};
  EnumWindows(MatchBrowser, reinterpret_cast<LPARAM>(&wanted));
  return wanted.found;
}

Opened OpenAlone(const BrowserWindow::Location& location) {
  // Held from the search until the new window is published (its constructor makes its handle).
  HANDLE opening = CreateMutexA(nullptr, FALSE, kOpeningMutex);
  // When the mutex cannot be made, or is not had within ten seconds, the search and the open go
  // ahead without it.
  const bool held = opening && WaitForSingleObject(opening, 10000) == WAIT_OBJECT_0;
  Opened opened;
  HWND other = FindBrowserWindow(location);
  // A failed send, or any answer but 1, falls through to opening a new window.
  if (other && SendMessageA(other, kBringToFrontMessage, 0, 0) == 1) {
    opened.kind = Opened::Kind::kRaised;
  } else {
    opened.window = new BrowserWindow(location);
    opened.window->show();
  }
  if (held) ReleaseMutex(opening);
  if (opening) CloseHandle(opening);
  return opened;
}

std::optional<BrowserWindow::Location> BinLocation(std::string* error) {
  std::optional<ShellItem> bin = FindBinItem();
  if (!bin) {
    *error = "the bin is not on the desktop of this machine (is it registered? emberbox register)";
    return std::nullopt;
  }
  return BrowserWindow::Bin(bin->name, bin->icon);
}

std::optional<BrowserWindow::Location> FolderLocation(const std::string& host_path, std::string* error) {
  struct stat st {};
  if (stat(host_path.c_str(), &st) != 0) {
    *error = host_path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = host_path + ": not a folder";
    return std::nullopt;
  }
  std::string path;
  if (!platform::HostToWindowsPath(host_path, &path, error, platform::LastLink::kFollowed)) {
    *error = host_path + ": " + *error;
    return std::nullopt;
  }
  return BrowserWindow::Folder(path);
}

}  // namespace emberbox::explorer
