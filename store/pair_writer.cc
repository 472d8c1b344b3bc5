#include "store/pair_writer.h"

#include <algorithm>

#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "platform/base/last_error.h"

namespace emberbox::store {

namespace {

// How many of the last bytes read are kept to recognise the file by.
constexpr size_t kAnchorBytes = 256;

bool SeekTo(HANDLE file, std::uint64_t offset) {
  LONG high = static_cast<LONG>(offset >> 32);
  DWORD low = SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN);
  return low != INVALID_SET_FILE_POINTER || GetLastError() == ERROR_SUCCESS;
}

// The stored name a stored path ends in.
std::string_view StoredNameOf(std::string_view stored_path) {
  size_t cut = stored_path.find_last_of('\\');
  return cut == std::string_view::npos ? stored_path : stored_path.substr(cut + 1);
}

std::string LastBytes(std::string_view text, size_t end) {
  const size_t count = std::min(end, kAnchorBytes);
  return std::string(text.substr(end - count, count));
}

}  // namespace

bool PairWriter::Begin(const StoredNameSink& taken, const Resume& resume) {
  End();
  lock_ = std::make_unique<IndexWriteLock>(index_path_);
  if (lock_->held()) {
    file_ = CreateFileA(index_path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ != INVALID_HANDLE_VALUE && !known_ && resume) {
      IndexMark mark;
      if (resume(&mark)) {
        seen_ = std::move(mark);
        known_ = true;
      }
    }
    if (file_ != INVALID_HANDLE_VALUE && Learn(taken)) return true;
  }
  End();
  return false;
}

bool PairWriter::Holds(const IndexMark& mark) const {
  if (file_ == INVALID_HANDLE_VALUE || mark.anchor.size() > mark.read_to) return false;
  DWORD high = 0;
  DWORD low = GetFileSize(file_, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
  std::string text;
  return ((std::uint64_t{high} << 32) | low) >= mark.read_to &&
         ReadFrom(mark.read_to - mark.anchor.size(), mark.read_to, &text) && text == mark.anchor;
}

bool PairWriter::ReadFrom(std::uint64_t offset, std::uint64_t size, std::string* text) const {
  if (size - offset > 0xFFFFFFFFull) return false;  // an index of 4 GiB is not an index
  text->assign(static_cast<size_t>(size - offset), '\0');
  DWORD read = 0;
  if (!text->empty() &&
      (!SeekTo(file_, offset) || !ReadFile(file_, text->data(), static_cast<DWORD>(text->size()), &read, nullptr))) {
    return false;
  }
  text->resize(read);
  return true;
}

bool PairWriter::Learn(const StoredNameSink& taken) {
  DWORD high = 0;
  DWORD low = GetFileSize(file_, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
  const std::uint64_t size = (std::uint64_t{high} << 32) | low;
  // Others only ever append to the file or put a new one in its place: when the last bytes read still
  // lie where they lay, everything before them is as it was, and only what follows is new.
  std::string text;
  std::uint64_t from = 0;
  size_t pos = 0;
  bool odd = false;
  bool read = false;
  if (known_ && size >= seen_.read_to) {
    from = seen_.read_to - seen_.anchor.size();
    if (!ReadFrom(from, size, &text)) return false;
    read = text.compare(0, seen_.anchor.size(), seen_.anchor) == 0;
    if (read) {
      pos = seen_.anchor.size();
      odd = seen_.odd;
    }
  }
  if (!read) {
    from = 0;
    if (!ReadFrom(0, size, &text)) return false;
  }
  // Readers stop at a NUL byte: nobody sees what follows one, and the next compaction drops it. A pair
  // appended after it would be lost with it, so the file is cut there and the pair takes its place.
  bool cut = false;
  if (size_t nul = text.find('\0', pos); nul != std::string::npos) {
    if (!SeekTo(file_, from + nul) || !SetEndOfFile(file_)) return false;
    text.resize(nul);
    cut = true;
  }
  // The read (or the cut) left the file's pointer at its end.
  at_end_ = !text.empty() && (cut || from + text.size() == size);
  end_ = from + text.size();
  // Every second line is a stored path. Lines split as every reader splits them; a last line without
  // its line break stays open until more is written.
  size_t open_at = std::string::npos;
  ForEachIndexLine(std::string_view(text).substr(pos), [&](std::string_view line, size_t end, LineBreak line_break) {
    if (line_break == LineBreak::kMissing) {
      open_at = pos + (end - line.size());
      return;
    }
    if (odd && taken) taken(StoredNameOf(line));
    odd = !odd;
    (void)end;
  });
  // Everything before the open line (or all of it) has been read.
  pos = open_at == std::string::npos ? text.size() : open_at;
  seen_.read_to = from + pos;
  seen_.odd = odd;
  seen_.open_line = pos < text.size();
  seen_.anchor = LastBytes(text, pos);
  known_ = true;
  return true;
}

bool PairWriter::Append(std::string_view original_path, std::string_view stored_path) {
  if (file_ == INVALID_HANDLE_VALUE) return false;
  std::string text;
  // A last line without its line break is ended; a line left without a partner gets an empty one, a
  // pair that names no item, which readers skip and compaction drops.
  if (seen_.open_line) text += "\r\n";
  if (seen_.odd != seen_.open_line) text += "\r\n";
  text += TrimPath(original_path);
  text += "\r\n";
  text += TrimPath(stored_path);
  text += "\r\n";
  // Under the lock nobody else writes the file: after this writer's own read to the end, or its own
  // pair, the file's pointer already is at the end.
  std::uint64_t start = end_;
  if (!at_end_) {
    LONG high = 0;
    DWORD low = SetFilePointer(file_, 0, &high, FILE_END);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return false;
    start = (std::uint64_t{static_cast<DWORD>(high)} << 32) | low;
  }
  at_end_ = false;
  DWORD written = 0;
  if (!WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    // Never leave part of a pair behind.
    if (SeekTo(file_, start)) SetEndOfFile(file_);
    return false;
  }
  before_append_ = seen_;
  append_at_ = start;
  end_ = start + text.size();
  at_end_ = true;
  seen_ = Seen{
      .read_to = start + text.size(), .odd = false, .open_line = false, .anchor = LastBytes(text, text.size())};
  return true;
}

bool PairWriter::Retract() {
  at_end_ = false;
  if (file_ == INVALID_HANDLE_VALUE || !SeekTo(file_, append_at_) || !SetEndOfFile(file_)) return false;
  seen_ = before_append_;
  return true;
}

void PairWriter::End() {
  at_end_ = false;
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  lock_.reset();
}

}  // namespace emberbox::store
