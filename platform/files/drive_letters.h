// The letters of the machine's own drives: C: is the home folder, every mounted drive gets a letter
// from D: on, and keeps it. The letter given to a file system is remembered in the machine's registry
// under HKEY_LOCAL_MACHINE\SYSTEM\MountedDevices (value "\DosDevices\X:", the drive's identity as
// mounted_drives.h makes it), as Windows keeps its letters there: a file system seen again, after a
// reboot or a remount elsewhere, gets its old letter back. A new one takes the first letter that no
// file system holds; when every letter is held by one, the first letter that no present drive uses
// (the absent drive loses it). Past Z: a drive gets no letter.
//
// Letters are given under a named mutex, so two processes that meet a new file system at once give
// it the same letter. When the registry cannot be written, the letters still hold for this process.
//
// Thread-safe.
#pragma once

#include <string>
#include <vector>

#include "platform/files/drives.h"
#include "platform/files/mounted_drives.h"

namespace emberbox::platform {

inline constexpr char kMountedDevicesKey[] = "SYSTEM\\MountedDevices";

// The drives of `mounted` with their letters, in letter order.
std::vector<Drive> GiveDriveLetters(const std::vector<MountedDrive>& mounted);

// The automatic table: C: for `home` (fixed), then the mounted drives with their letters. Called again
// by the same thread while it gives letters (the registry's own first use may resolve paths), it
// answers C: alone.
std::vector<Drive> AutomaticDrives(const std::string& home);

// True while this thread is giving letters: a table made now is provisional.
bool GivingDriveLetters();

}  // namespace emberbox::platform
