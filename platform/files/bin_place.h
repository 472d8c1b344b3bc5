// Where a drive's bin folder "X:\EMBERIZE" lies on the host for this user, and whether it may be used.
//
// The bin folder is private to its user, as the desktop trash's ".Trash-UID" is:
//   - on a drive whose root folder the user owns (the home, a disk or stick of their own) it is the
//     folder EMBERIZE at the root, as earlier versions made it;
//   - on any other drive (a shared disk, a world-writable folder) each user has their own: the host
//     folder ".emberize-UID" at the root. An EMBERIZE there that the user owns (an earlier version's
//     bin) stays theirs while they have no ".emberize-UID".
// The folder is made owner-only (0700), and so is everything the bin makes in it (paths.h tells the
// callers which paths lie in it). One that is found is used only when it is a folder (not a link) that
// the user owns and that no one else can write to; one that others can read, or that the user's own
// group can write to, is made owner-only at its first use. Anything else is refused with its reason,
// and the platform then resolves no path in it (ERROR_ACCESS_DENIED), so nothing is moved there.
//
// At a drive's root the Windows name EMBERIZE always stands for the user's own bin folder: the host's
// ".emberize-UID" is shown as EMBERIZE, and a host folder named EMBERIZE that is not the user's bin
// takes a Windows name of its own (its last letter escaped as host_names.h escapes characters), so
// that no path leads from one to the other.
//
// Thread-safe; nothing is cached.
#pragma once

#include <string>
#include <string_view>

namespace emberbox::platform {

inline constexpr char kBinWindowsName[] = "EMBERIZE";

struct BinPlace {
  std::string name;     // the host name at the drive's root: "EMBERIZE" (as found) or ".emberize-UID"
  bool per_user = false;  // the root is not the user's: the folder is theirs alone among others'
  bool exists = false;    // the folder is there (and usable unless refused)
  std::string refusal;  // why the folder may not be used ("belongs to another user (alice)"), "" when it may
};

// Looks at drive root `root` (a canonical host folder) and its bin folder; makes the user's own
// folder owner-only when it was more open.
BinPlace FindBinPlace(const std::string& root);

// The Windows name of host entry `host_name` at a drive's root whose bin is `place`.
std::string RootWindowsNameOf(const BinPlace& place, std::string_view host_name);

// The same for the root folder `root`; the bin folder is looked at only for the names that may be
// it (EMBERIZE in any case, ".emberize-UID"), so this costs nothing for all others.
std::string RootWindowsName(const std::string& root, std::string_view host_name);

// True when Windows name `name`, right at a drive's root, may stand for the user's bin folder:
// EMBERIZE in any case, or the user's ".emberize-UID".
bool MayNameBinFolder(std::string_view name);

// What stands in the way of a bin on drive `letter` for this user, as a sentence for a person:
// "the bin folder of D: (/srv/data/EMBERIZE) belongs to another user (alice)", "drive D: has no bin for
// you: /srv/data is not writable; an administrator can create /srv/data/.emberize-1001 owned by you".
// "" when the drive has a bin folder the user can use, or can make one.
std::string DriveBinProblem(char letter);

}  // namespace emberbox::platform
