/*
 * Reads and writes INI-style profile files named by Windows paths. Each call resolves the path,
 * reads the whole file as text and splits it into lines. The lines are scanned for "[section]"
 * headers and "key=value" lines. A read copies one value, the default, or a double-NUL list into
 * the caller's buffer. A write rebuilds the line list with the key replaced, added or removed,
 * joins it with CRLF, and writes it to a temporary file that is renamed over the original only
 * when the text changed.
 */
#include "platform/files/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/descriptor_io.h"
#include "platform/files/host_file.h"
#include "platform/base/last_error.h"
#include "platform/files/paths.h"

using namespace emberbox::platform;

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Treats "\r\n", a lone "\r" and a lone "\n" each as one break: "a\r\nb" gives {"a","b"}, "a\n\nb"
// gives {"a","","b"}. A final break adds no empty line, and empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    lines.emplace_back(text.substr(pos, end - pos));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    pos = end + 1;
  }
  return lines;
}

// "[name]" -> name; nullopt for other lines.
bool SectionName(std::string_view line, std::string_view* name) {
  line = Trim(line);
  // Text after the first ']' is ignored, and "[]" gives an empty name.
  if (line.size() < 2 || line.front() != '[') return false;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  *name = Trim(line.substr(1, close - 1));
  return true;
}

bool KeyValue(std::string_view line, std::string_view* key, std::string_view* value) {
  std::string_view trimmed = Trim(line);
  // Lines starting with ';' are comments. Only the first '=' splits, so "a = b=c" gives key "a"
  // and value "b=c".
  if (trimmed.empty() || trimmed[0] == ';') return false;
  size_t eq = trimmed.find('=');
  if (eq == std::string_view::npos) return false;
  *key = Trim(trimmed.substr(0, eq));
  *value = Trim(trimmed.substr(eq + 1));
  return true;
}

// Reads the host file; a missing file is empty. False with the last error set on other failures.
bool ReadAll(const std::string& host, std::string* text, bool* exists) {
  text->clear();
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *exists = false;
    // A missing file counts as empty text (exists false) and is not an error.
    if (errno == ENOENT) return true;
    SetLastErrorFromErrno(errno);
    return false;
  }
  *exists = true;
  char buffer[8192];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text->append(buffer, static_cast<size_t>(n));
  // errno is saved before close so the read failure is the one reported.
  int error = n < 0 ? errno : 0;
  close(fd);
  if (error) {
    SetLastErrorFromErrno(error);
    return false;
  }
  return true;
}

// Replaces `host` with `text`: temporary file, same permissions (owner-only for a `private_file`) and
// extended attributes, synced, renamed over. False with the last error set.
bool ReplaceFile(const std::string& host, const std::string& text, bool exists, bool private_file) {
  // The process id in the temporary name keeps writers in different processes from sharing one
  // temporary file.
  std::string temp = host + emberbox::platform::kProfileTempSuffix + std::to_string(getpid());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, private_file ? 0600 : 0666);
  if (fd < 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  bool ok = true;
  int error = 0;
  if (exists) {
    struct stat st {};
    // For a private file the 0700 mask keeps only the owner's permission bits; otherwise all mode
    // bits, setuid and sticky included, carry over.
    if (stat(host.c_str(), &st) == 0) fchmod(fd, st.st_mode & (private_file ? 0700 : 07777));
    char names[1024];
    // Only attributes in the "user." namespace are copied. The name list and each value are read
    // into fixed buffers, and when listxattr fails the loop does not run.
    ssize_t length = listxattr(host.c_str(), names, sizeof names);
    for (ssize_t i = 0; i < length; i += static_cast<ssize_t>(std::strlen(names + i)) + 1) {
      if (std::strncmp(names + i, "user.", 5) != 0) continue;
      char value[256];
      ssize_t size = getxattr(host.c_str(), names + i, value, sizeof value);
      if (size >= 0) fsetxattr(fd, names + i, value, static_cast<size_t>(size), 0);
    }
  }
  ok = WriteAll(fd, text.data(), text.size(), nullptr, &error);
  // The data is synced before the rename, so the name never points at a file whose contents are
  // not yet on disk.
  if (ok && fsync(fd) != 0) {
    ok = false;
    error = errno;
  }
  close(fd);
  // rename replaces the old file in one step, so readers see the old text or the new, never part
  // of either.
  if (ok && rename(temp.c_str(), host.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    // The temporary file is removed on any failure, and the error saved earlier is reported rather
    // than unlink's.
    unlink(temp.c_str());
    SetLastErrorFromErrno(error);
  }
  return ok;
}

DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  // At most size - 1 characters are copied so the NUL always fits: "quoted value" into 7 bytes
  // gives "quoted" and 6.
  DWORD n = static_cast<DWORD>(std::min<size_t>(text.size(), size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return n;
}

// A double-NUL list, truncated as Win32 does: the result counts the characters before the last NUL.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (size == 1) {
    buffer[0] = 0;
    return 0;
  }
  std::string joined;
  for (const auto& item : items) {
    joined += item;
    joined += '\0';
  }
  // Each item already ends in NUL, so one more byte is needed for the list's final NUL: {"S"}
  // needs 3 bytes and returns 2. An empty list writes a single NUL and returns 0.
  if (joined.size() + 1 <= size) {
    std::memcpy(buffer, joined.data(), joined.size());
    buffer[joined.size()] = 0;
    return static_cast<DWORD>(joined.empty() ? 0 : joined.size());
  }
  // On truncation the last two bytes become NULs: {"abc","de"} into 5 bytes gives "abc\0\0" and
  // returns 3.
  std::memcpy(buffer, joined.data(), size - 2);
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  return size - 2;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer,
                               DWORD size, LPCSTR file_name) {
  std::string fallback = default_value ? default_value : "";
  ResolvedPath resolved;
  std::string text;
  bool exists = false;
  // Any failure to resolve or read is treated as an empty file, so the caller gets the default or
  // an empty list.
  if (!file_name || ResolveWindowsPath(file_name, &resolved) != ERROR_SUCCESS ||
      !ReadAll(resolved.host, &text, &exists)) {
    text.clear();
  }
  std::vector<std::string> listed;
  std::string_view current;
  bool in_section = false;
  for (const std::string& line : SplitLines(text)) {
    std::string_view name, k, v;
    if (SectionName(line, &name)) {
      current = name;
      // Membership is recomputed at every header, so several sections with the same name are all
      // searched.
      in_section = section && EqualsIgnoreCase(name, section);
      if (!section) listed.emplace_back(name);
      continue;
    }
    if (!in_section || !KeyValue(line, &k, &v)) continue;
    if (!key) {
      listed.emplace_back(k);
    } else if (EqualsIgnoreCase(k, key)) {
      // Values in matching quotes lose them, as Win32 does.
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
      }
      // The first matching key in file order wins.
      return CopyOut(std::string(v), buffer, size);
    }
  }
  // Listing ignores `default_value` entirely.
  if (!section || !key) return CopyList(listed, buffer, size);
  return CopyOut(fallback, buffer, size);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file_name) {
  if (!section || !file_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ResolvedPath resolved;
  if (DWORD error = ResolveWindowsPath(file_name, &resolved)) {
    SetLastError(error);
    return FALSE;
  }
  // The file must have an existing parent folder and cannot be the drive root; only a missing last
  // component is allowed, since the write creates it.
  if (resolved.missing == ERROR_PATH_NOT_FOUND || resolved.is_root) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  struct stat st {};
  // lstat looks at the entry itself, so a link in the file's place is refused rather than
  // followed, as are folders and read-only files.
  if (lstat(resolved.host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode) || IsReadOnlyFile(st))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::string text;
  bool exists = false;
  if (!ReadAll(resolved.host, &text, &exists)) return FALSE;

  std::vector<std::string> lines = SplitLines(text);
  std::vector<std::string> out;
  bool in_section = false, found_section = false, done = false;
  // Runs when a section ends (at the next header or at end of file) and the key was not found in
  // it.
  auto add_key_if_needed = [&] {
    if (in_section && !done && key && value) {
      // Insert after the section's last key line (before any trailing blank lines).
      size_t at = out.size();
      while (at > 0 && Trim(out[at - 1]).empty()) --at;
      out.insert(out.begin() + static_cast<long>(at), std::string(key) + "=" + value);
      done = true;
    }
  };
  for (const std::string& line : lines) {
    std::string_view name, k, v;
    if (SectionName(line, &name)) {
      add_key_if_needed();
      in_section = EqualsIgnoreCase(name, section);
      if (in_section) found_section = true;
      // With a null key the matching header is dropped, and so is every line up to the next
      // header.
      if (in_section && !key) continue;  // the section goes
      out.push_back(line);
      continue;
    }
    if (in_section && !key) continue;
    if (in_section && KeyValue(line, &k, &v) && EqualsIgnoreCase(k, key)) {
      if (value && !done) {
        // The key keeps the spelling found in the file; only the value comes from the caller.
        out.push_back(std::string(k) + "=" + value);
        done = true;
      }
      // A null value removes every copy of the key, and after a write later duplicates in the
      // section are dropped.
      continue;  // a removed key, or a repeat of the one just written
    }
    out.push_back(line);
  }
  add_key_if_needed();
  // A missing section is appended only when something is to be written; removing from a missing
  // section adds nothing.
  if (!found_section && key && value) {
    out.push_back("[" + std::string(section) + "]");
    out.push_back(std::string(key) + "=" + value);
  }
  std::string result;
  // Lines are always rejoined with CRLF, so a file written with bare "\n" is rewritten with "\r\n"
  // on any change.
  for (const auto& line : out) {
    result += line;
    result += "\r\n";
  }
  // When the rebuilt text equals the existing text, the file is left untouched.
  if (exists && result == text) {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  // A profile file in a bin folder is written owner-only.
  if (!ReplaceFile(resolved.host, result, exists, resolved.in_bin)) return FALSE;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
