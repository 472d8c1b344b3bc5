/*
 * Reads and edits the trash's own text files from outside programs, refusing anything that is not
 * plainly in their format. ParseTrashInfo splits a ".trashinfo" into lines, checks the group
 * header, and hands Path to DecodeTrashPath and IsPlainPath and DeletionDate to ParseDate.
 * TrashOriginalPath then turns the decoded Path into a host path by the trash's rules.
 * ReadTrashFile looks at the path with lstat, opens it without following links or blocking, checks
 * the open file again and reads it up to a byte limit. RemoveDirectorySize drops the lines of one
 * item from "directorysizes" and keeps every other byte.
 */
#include "desktop/trash_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace emberbox::desktop {

namespace {

// Only spaces and tabs count as blanks, so a line's CR has to be stripped before this is called,
// as ParseTrashInfo does.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Gives -1 for any other character, which DecodeTrashPath treats as a broken escape; both letter
// cases are accepted.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `count` digits at `at` of `text`.
bool Digits(std::string_view text, size_t at, size_t count, int* value) {
  // Fails when the field would run past the end, so a short date fails here and not on an
  // out-of-range index.
  if (at + count > text.size()) return false;
  *value = 0;
  for (size_t i = at; i < at + count; ++i) {
    // Only '0' to '9' pass, so a sign or a blank inside a field makes the whole date invalid.
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    *value = *value * 10 + (text[i] - '0');
  }
  return true;
}

// Gregorian rule: 2024 and 2000 are leap years, while 2100 and 2026 are not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// "YYYY-MM-DDThh:mm:ss", a date that exists.
bool ParseDate(std::string_view text, TrashDate* date) {
  // The separators are checked first, at fixed offsets, so each field below is read at a known
  // position; "20260304T05:06:08" fails on its length.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
    return false;
  }
  if (!Digits(text, 0, 4, &date->year) || !Digits(text, 5, 2, &date->month) || !Digits(text, 8, 2, &date->day) ||
      !Digits(text, 11, 2, &date->hour) || !Digits(text, 14, 2, &date->minute) || !Digits(text, 17, 2, &date->second)) {
    return false;
  }
  // Lengths of January to December in a common year; February gets one more day below in a leap
  // year.
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes kDays, so month 0 or 13 never reads outside the table.
  if (date->month < 1 || date->month > 12 || date->day < 1) return false;
  // For 2024-02 this gives 28 + 1 = 29 days, so the 29th passes; for 2026-02 it gives 28, so
  // 2026-02-29 is refused.
  const int days = kDays[date->month - 1] + (date->month == 2 && IsLeapYear(date->year) ? 1 : 0);
  // Hours run 0 to 23, so "24:00:00" is refused; second 60 is refused too.
  return date->day <= days && date->hour < 24 && date->minute < 60 && date->second < 60;
}

// A path the trash may name: not empty, and no "." or ".." component that would make it mean another.
bool IsPlainPath(std::string_view path) {
  // "/" alone is refused even though it has no "." or ".." part.
  if (path.empty() || path == "/") return false;
  size_t at = 0;
  // The loop runs with at == size once more so that a final part after the last '/' is checked; an
  // empty part from "//" or a trailing '/' is allowed.
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(at, end - at);
    if (part == "." || part == "..") return false;
    at = end + 1;
  }
  return true;
}

}  // namespace

bool DecodeTrashPath(std::string_view encoded, std::string* decoded) {
  decoded->clear();
  for (size_t i = 0; i < encoded.size(); ++i) {
    // A raw NUL is refused as well as an escaped one, because the result is later used as a C
    // path.
    if (encoded[i] == '\0') return false;
    if (encoded[i] != '%') {
      decoded->push_back(encoded[i]);
      continue;
    }
    // Two characters must follow the '%': for "a%2" with i = 1, i + 2 = 3 is not below the size 3,
    // so the text is refused.
    if (i + 2 >= encoded.size()) return false;
    const int high = HexValue(encoded[i + 1]);
    const int low = HexValue(encoded[i + 2]);
    // "%00" is refused like a broken escape; any other pair gives a byte, so "%C3%A9" becomes two
    // bytes and no UTF-8 check is made.
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
    decoded->push_back(static_cast<char>(high * 16 + low));
    // Skips the two hex digits; the decoded byte is not decoded again, so "%2541" gives "%41".
    i += 2;
  }
  return true;
}

bool ParseTrashInfo(std::string_view text, TrashInfo* info, std::string* error) {
  // in_group tracks whether the current group is [Trash Info], seen_group whether any header came
  // yet, and the two have_ flags catch duplicates and missing keys.
  bool in_group = false, seen_group = false, have_path = false, have_date = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // Setting at past the newline first means every path below, including continue, moves to the
    // next line.
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\0') != std::string_view::npos) {
      *error = "it holds a NUL byte";
      return false;
    }
    const std::string_view trimmed = TrimBlanks(line);
    // A comment or blank line is skipped even before the first header.
    if (trimmed.empty() || trimmed.front() == '#') continue;
    if (trimmed.front() == '[') {
      // Only the last character is checked, so a header with text after ']' is refused here.
      if (trimmed.back() != ']') {
        *error = "a group header without its ']'";
        return false;
      }
      // The name is compared exactly, so "[trash info]" counts as another group; the first group
      // must be [Trash Info] and it may not come back later.
      in_group = trimmed == "[Trash Info]";
      if (!seen_group && !in_group) {
        *error = "its first group is not [Trash Info]";
        return false;
      }
      if (seen_group && in_group) {
        *error = "[Trash Info] appears twice";
        return false;
      }
      seen_group = true;
      continue;
    }
    if (!seen_group) {
      *error = "it does not start with [Trash Info]";
      return false;
    }
    // Lines in other groups must still be key=value, because this check comes before the in_group
    // test.
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
      *error = "a line that is no key=value";
      return false;
    }
    if (!in_group) continue;
    const std::string_view key = TrimBlanks(trimmed.substr(0, equals));
    const std::string_view value = TrimBlanks(trimmed.substr(equals + 1));
    // Keys are case-sensitive; other keys in the group are ignored, and on failure `info` may
    // already hold a decoded Path.
    if (key == "Path") {
      if (have_path) {
        *error = "Path appears twice";
        return false;
      }
      if (!DecodeTrashPath(value, &info->path)) {
        *error = "its Path has a broken %-escape";
        return false;
      }
      if (!IsPlainPath(info->path)) {
        *error = "its Path is empty or holds . or ..";
        return false;
      }
      have_path = true;
    } else if (key == "DeletionDate") {
      if (have_date) {
        *error = "DeletionDate appears twice";
        return false;
      }
      if (!ParseDate(value, &info->deleted)) {
        *error = "its DeletionDate is not a date YYYY-MM-DDThh:mm:ss";
        return false;
      }
      have_date = true;
    }
  }
  // After the whole text is read, each missing part gets its own reason; an empty text yields "it
  // has no [Trash Info] group".
  if (!seen_group) {
    *error = "it has no [Trash Info] group";
  } else if (!have_path) {
    *error = "it has no Path";
  } else if (!have_date) {
    *error = "it has no DeletionDate";
  } else {
    return true;
  }
  return false;
}

// Checked again here because the path may not come from ParseTrashInfo.
bool TrashOriginalPath(std::string_view path, std::string_view trash_base, bool drive_trash, std::string* original,
                       std::string* error) {
  if (!IsPlainPath(path)) {
    *error = "its Path is empty or holds . or ..";
    return false;
  }
  std::string base(trash_base);
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // A relative path is joined to the base: "Music/song.mp3" with "/media/usb" gives
  // "/media/usb/Music/song.mp3", and with "/" it gives "/etc/x" for "etc/x", not "//etc/x".
  if (path.front() != '/') {
    // An empty or relative base is refused, because the result could not be an absolute host path.
    if (base.empty() || base.front() != '/') {
      *error = "its Path is relative, and the folder it is relative to is not known";
      return false;
    }
    *original = (base == "/" ? std::string() : base) + "/" + std::string(path);
  } else {
    *original = std::string(path);
    // The trailing '/' makes "/media/usb2/a" fail the prefix test for "/media/usb"; for the root
    // drive every absolute path passes.
    const std::string within = base == "/" ? base : base + "/";
    // Only a drive's trash is limited; the home trash's absolute Path is taken as it is.
    if (drive_trash && *original != base && !original->starts_with(within)) {
      *error = "its Path " + *original + " is absolute and outside the drive of its trash (" + base +
               "): only the home trash may name such a place";
      return false;
    }
  }
  while (original->size() > 1 && original->back() == '/') original->pop_back();
  return true;
}

namespace {

// Why a file of `mode` is not read as a trash file; empty for a regular file.
std::string NotAFile(mode_t mode) {
  // Only S_ISREG passes; the last case covers both block and character devices.
  if (S_ISREG(mode)) return {};
  if (S_ISLNK(mode)) return "it is a link, not a file";
  if (S_ISFIFO(mode)) return "it is a FIFO, not a file";
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISSOCK(mode)) return "it is a socket, not a file";
  return "it is a device, not a file";
}

// Reads the open file `fd` whole, when it is a regular file of at most `limit` bytes.
bool ReadOpenFile(int fd, size_t limit, std::string* text, std::string* error) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  // Assigns the reason and tests it in one step; an empty string means a regular file.
  if (!(*error = NotAFile(st.st_mode)).empty()) return false;
  const std::string too_large = "it is larger than " + std::to_string(limit) + " bytes";
  // The size from fstat refuses a file that is large now; the read loop below refuses one that
  // grew afterwards.
  if (static_cast<unsigned long long>(st.st_size) > limit) {
    *error = too_large;
    return false;
  }
  // Read to the end, or to one byte past the limit: a file that grew meanwhile is refused like a large one.
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // A read cut short by a signal is retried, not reported as an error.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = std::strerror(errno);
      return false;
    }
    // End of file: the text is whole and within the limit, which is inclusive, so 101 bytes pass a
    // limit of 101.
    if (n == 0) return true;
    text->append(buffer, static_cast<size_t>(n));
    // Stops once the text has grown past the limit, so at most one buffer more than the limit is
    // held.
    if (text->size() > limit) {
      *error = too_large;
      return false;
    }
  }
}

}  // namespace

bool ReadTrashFile(const std::string& host, size_t limit, std::string* text, std::string* error) {
  // Cleared so that a failed read never leaves earlier text in place.
  text->clear();
  // Looked at first, so that nothing but a file is ever opened; the open file is looked at again, in
  // case another was put in its place meanwhile.
  struct stat st {};
  if (lstat(host.c_str(), &st) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  // A FIFO or device is refused here, before open, which could otherwise wait or act on the
  // device.
  if (!(*error = NotAFile(st.st_mode)).empty()) return false;
  // O_NOFOLLOW makes open fail with ELOOP when a link was put in the file's place after lstat, and
  // O_NONBLOCK keeps a FIFO put in its place from holding up the open.
  const int fd = open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno == ELOOP ? "it is a link, not a file" : std::strerror(errno);
    return false;
  }
  const bool ok = ReadOpenFile(fd, limit, text, error);
  // Closed whatever the outcome; ReadOpenFile only reads from the descriptor.
  close(fd);
  // A refusal partway through the read may leave some bytes in text, so they are dropped.
  if (!ok) text->clear();
  return ok;
}

// Example: for "4096 1700000000 Old%20Photos\n" the blanks are at 4 and 15, the third field
// decodes to "Old Photos" and that line goes; "Old%20Photos2" decodes to another name and stays.
std::string RemoveDirectorySize(std::string_view text, std::string_view name, bool* removed) {
  std::string kept;
  *removed = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A final line without a newline ends at the text's end and is still matched; `whole` keeps
    // the newline, so kept lines are copied byte for byte.
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(at, (end == std::string_view::npos ? text.size() : end) - at);
    const std::string_view whole = text.substr(at, next - at);
    at = next;
    // "SIZE MTIME NAME": the name is the third field, which may not hold a blank (it is encoded).
    const size_t first = line.find(' ');
    // A line with fewer than two blanks has no third field; it never matches and is kept, like
    // "bad line".
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    std::string decoded;
    // A name that fails to decode is kept, and every matching line is removed, not only the first.
    if (second != std::string_view::npos && DecodeTrashPath(line.substr(second + 1), &decoded) && decoded == name) {
      *removed = true;
      continue;
    }
    kept += whole;
  }
  return kept;
}

}  // namespace emberbox::desktop
