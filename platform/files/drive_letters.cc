/*
 * Gives drive letters from D: on to mounted drives, keeping the letter-to-identity map in registry
 * values named "\DosDevices\X:". GiveDriveLetters holds a machine-wide named mutex while it reads
 * that map, gives known identities their old letters, picks letters for new ones and writes them
 * back. AutomaticDrives puts C: for the home first and adds the lettered drives. A thread-local
 * counter makes a re-entrant call on the same thread answer with C: alone.
 */
#include "platform/files/drive_letters.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/base/last_error.h"
#include "platform/files/file_handle.h"
#include "platform/base/named_mutex.h"
#include "platform/registry/registry.h"

namespace emberbox::platform {

namespace {

constexpr char kFirstLetter = 'D';

std::string ValueName(char letter) { return std::string("\\DosDevices\\") + letter + ":"; }

// The remembered identity of each letter.
std::map<char, std::string> ReadRemembered(HKEY key) {
  std::map<char, std::string> remembered;
  for (DWORD index = 0;; ++index) {
    char name[64];
    DWORD name_size = sizeof name;
    DWORD type = 0;
    BYTE data[4096];
    DWORD data_size = sizeof data - 1;
    LSTATUS status = RegEnumValueA(key, index, name, &name_size, nullptr, &type, data, &data_size);
    // A value too large for the buffer is skipped, and the loop moves on to the next index.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) break;
    const std::string_view value_name(name, name_size);
    // Exactly 14 characters: "\DosDevices\" takes 12, the letter sits at index 12 and the colon at
    // 13.
    if (type != REG_SZ || value_name.size() != 14 || !value_name.starts_with("\\DosDevices\\") ||
        value_name[13] != ':') {
      continue;
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(value_name[12])));
    if (letter < 'A' || letter > 'Z') continue;
    std::string identity(reinterpret_cast<const char*>(data), data_size);
    while (!identity.empty() && identity.back() == '\0') identity.pop_back();
    remembered[letter] = identity;
  }
  return remembered;
}

// Holds the machine's named mutex for giving letters while it lives (when it can be had at all).
class LetterLock {
 public:
  LetterLock() : mutex_(CreateMutexA(nullptr, FALSE, "Emberbox drive letters")) {
    // Waits at most ten seconds. If the mutex cannot be had, letters are still given, only without
    // the lock.
    held_ = mutex_ && WaitForSingleObject(mutex_, 10000) == WAIT_OBJECT_0;
  }
  ~LetterLock() {
    if (held_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
  }
  LetterLock(const LetterLock&) = delete;
  LetterLock& operator=(const LetterLock&) = delete;

 private:
  HANDLE mutex_;
  bool held_ = false;
};

}  // namespace

std::vector<Drive> GiveDriveLetters(const std::vector<MountedDrive>& mounted) {
  std::vector<Drive> drives;
  if (mounted.empty()) return drives;
  // Saved and restored so that the registry calls leave the caller's last error as it was.
  const DWORD saved_error = GetLastError();
  LetterLock lock;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMountedDevicesKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    // Without the key, nothing is remembered or written, but letters are chosen by the same rules.
    key = nullptr;
  }
  std::map<char, std::string> remembered = key ? ReadRemembered(key) : std::map<char, std::string>{};
  std::vector<char> letters(mounted.size(), 0);
  // A, B and C are never given to a mounted drive.
  std::string used = "ABC";
  // A file system seen before gets its letter back.
  for (size_t i = 0; i < mounted.size(); ++i) {
    for (const auto& [letter, identity] : remembered) {
      // A remembered letter below D is ignored. If two present drives share one identity, only the
      // first gets the letter back.
      if (identity == mounted[i].identity && letter >= kFirstLetter && used.find(letter) == std::string::npos) {
        letters[i] = letter;
        used += letter;
        break;
      }
    }
  }
  // A new one takes a letter no file system holds, else one no present drive uses.
  for (size_t i = 0; i < mounted.size(); ++i) {
    if (letters[i]) continue;
    char chosen = 0;
    for (char letter = kFirstLetter; letter <= 'Z' && !chosen; ++letter) {
      // First pass: a letter that is neither in use nor remembered. For example, with D and E
      // remembered and D held by a present drive, a new drive gets F. The second pass takes a
      // letter remembered for a drive that is absent.
      if (used.find(letter) == std::string::npos && !remembered.contains(letter)) chosen = letter;
    }
    for (char letter = kFirstLetter; letter <= 'Z' && !chosen; ++letter) {
      if (used.find(letter) == std::string::npos) chosen = letter;
    }
    // Once all letters are taken, the drive gets none and is left out of the result.
    if (!chosen) continue;
    letters[i] = chosen;
    used += chosen;
    remembered[chosen] = mounted[i].identity;
    if (key) {
      const std::string& identity = mounted[i].identity;
      RegSetValueExA(key, ValueName(chosen).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(identity.c_str()),
                     static_cast<DWORD>(identity.size() + 1));
    }
  }
  if (key) RegCloseKey(key);
  for (size_t i = 0; i < mounted.size(); ++i) {
    if (letters[i]) drives.push_back(Drive{letters[i], mounted[i].folder, mounted[i].type});
  }
  std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
  SetLastError(saved_error);
  return drives;
}

namespace {
// Thread-local, so only a re-entrant call on the same thread is cut short; other threads give
// letters normally.
thread_local int giving_letters = 0;
}  // namespace

bool GivingDriveLetters() { return giving_letters > 0; }

std::vector<Drive> AutomaticDrives(const std::string& home) {
  std::vector<Drive> drives{Drive{'C', home, DRIVE_FIXED}};
  // The registry, opened while letters are given, may ask for the table itself: it gets the home alone.
  if (GivingDriveLetters()) return drives;
  ++giving_letters;
  for (Drive& drive : GiveDriveLetters(ReadMountedDrives(home))) drives.push_back(std::move(drive));
  --giving_letters;
  return drives;
}

}  // namespace emberbox::platform
