#include "platform/files/bin_place.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/files/drives.h"
#include "platform/files/folder_index.h"
#include "platform/files/host_names.h"
#include "platform/files/paths.h"
#include "platform/files/resolution_scope.h"

namespace emberbox::platform {

namespace {

std::string Join(const std::string& root, std::string_view name) {
  return (root == "/" ? "/" : root + "/") + std::string(name);
}

// The effective user (asked once per resolution scope).
uid_t Me() { return resolution_cache::EffectiveUser(); }

std::string PerUserName() { return ".emberize-" + std::to_string(Me()); }

std::string UserName(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{}, *found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
  return "uid " + std::to_string(uid);
}

// True when group `gid` is the user's own private group: named after them, their primary group, and
// with no other member.
bool IsPrivateGroup(gid_t gid) {
  std::vector<char> user_buffer(16384), group_buffer(16384);
  passwd user{}, *found_user = nullptr;
  group grp{}, *found_group = nullptr;
  if (getpwuid_r(Me(), &user, user_buffer.data(), user_buffer.size(), &found_user) != 0 || !found_user ||
      getgrgid_r(gid, &grp, group_buffer.data(), group_buffer.size(), &found_group) != 0 || !found_group) {
    return false;
  }
  if (found_user->pw_gid != gid || std::string_view(found_group->gr_name) != found_user->pw_name) return false;
  for (char** member = found_group->gr_mem; member && *member; ++member) {
    if (std::string_view(*member) != found_user->pw_name) return false;
  }
  return true;
}

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Checks the bin folder `host` (`st` its lstat) and makes it owner-only when it is the user's and only
// too open to be read. "" when it may be used, else why not.
std::string CheckFolder(const std::string& host, struct stat st) {
  if (S_ISLNK(st.st_mode)) return "is a link";
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  if (st.st_uid != Me()) return "belongs to another user (" + UserName(st.st_uid) + ")";
  if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !IsPrivateGroup(st.st_gid))) {
    return "can be changed by other users (mode " + ModeText(st.st_mode) + ")";
  }
  if (!(st.st_mode & 077)) return "";
  // What is changed is what was opened and looked at again: a link put in its place meanwhile is not
  // followed.
  const int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat opened {};
  const bool same = fd >= 0 && fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev;
  const bool tightened = same && fchmod(fd, opened.st_mode & ~mode_t{077}) == 0;
  if (fd >= 0) close(fd);
  return tightened ? "" : "is open to other users (mode " + ModeText(st.st_mode) + ") and cannot be made private";
}

// The Windows name of a host folder named like the bin that is not the user's bin: its last
// character escaped, so that it names that folder and no other.
std::string EscapedBinName(std::string_view host_name) {
  std::string out(host_name.substr(0, host_name.size() - 1));
  const unsigned char last = static_cast<unsigned char>(host_name.back());
  out.push_back(static_cast<char>(0xEF));
  out.push_back(static_cast<char>(0x80 | (last >> 6)));
  out.push_back(static_cast<char>(0x80 | (last & 0x3F)));
  return out;
}

}  // namespace

BinPlace FindBinPlace(const std::string& root) {
  BinPlace place;
  struct stat st {};
  place.per_user = stat(root.c_str(), &st) == 0 && st.st_uid != Me();
  struct stat entry {};
  bool found = false;
  int looked = ENOENT;  // why the folder could not be looked at
  auto look = [&](const std::string& name) {
    found = lstat(Join(root, name).c_str(), &entry) == 0;
    looked = found ? 0 : errno;
    return found;
  };
  if (!place.per_user) {
    // As the bin folder always was: found as Windows finds a name, ignoring case.
    place.name = kBinWindowsName;
    if (!look(place.name)) {
      const std::string other = FindIgnoringCase(root, place.name);
      if (!other.empty() && look(other)) place.name = other;
    }
  } else {
    place.name = PerUserName();
    struct stat old {};
    if (!look(place.name) && looked == ENOENT && lstat(Join(root, kBinWindowsName).c_str(), &old) == 0 &&
        S_ISDIR(old.st_mode) && old.st_uid == Me()) {
      place.name = kBinWindowsName;  // an earlier version's bin of this user
      entry = old;
      found = true;
    }
  }
  place.exists = found;
  if (found) {
    place.refusal = CheckFolder(Join(root, place.name), entry);
  } else if (looked != ENOENT) {
    place.refusal = "cannot be looked at";
  }
  return place;
}

std::string RootWindowsNameOf(const BinPlace& place, std::string_view host_name) {
  if (host_name == place.name) return kBinWindowsName;
  if (EqualsIgnoreCase(host_name, kBinWindowsName)) return EscapedBinName(host_name);
  return WindowsNameOf(host_name);
}

bool MayNameBinFolder(std::string_view name) {
  return EqualsIgnoreCase(name, kBinWindowsName) || EqualsIgnoreCase(name, PerUserName());
}

std::string RootWindowsName(const std::string& root, std::string_view host_name) {
  if (!MayNameBinFolder(host_name)) return WindowsNameOf(host_name);
  return RootWindowsNameOf(FindBinPlace(root), host_name);
}

std::string DriveBinProblem(char letter) {
  auto table = CurrentDriveTable();
  const Drive* drive = table ? table->Find(letter) : nullptr;
  if (!drive) return "";
  const char upper = drive->letter;
  const BinPlace place = FindBinPlace(drive->folder);
  const std::string host = Join(drive->folder, place.name);
  if (!place.refusal.empty()) {
    return std::string("the bin folder of ") + upper + ": (" + host + ") " + place.refusal;
  }
  if (place.exists) return "";
  const std::string lead = std::string("drive ") + upper + ": has no bin for you: " + drive->folder;
  struct statvfs fs {};
  if (statvfs(drive->folder.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY)) return lead + " is on a read-only file system";
  if (access(drive->folder.c_str(), W_OK | X_OK) == 0) return "";
  if (!place.per_user) return lead + " is not writable";
  return lead + " is not writable; an administrator can create " + host + " owned by you";
}

}  // namespace emberbox::platform
