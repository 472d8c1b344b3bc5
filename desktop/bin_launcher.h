// The bin's launcher on the user's desktop: Emberbox.desktop in the desktop folder (desktop_folder.h).
// Its Exec opens the bin's window (emberbox-explorer --bin) and takes the files dropped on it (%F),
// which go to the bin's drop target; its Icon is the bin's empty or full picture by its name in the
// icon theme (kEmptyIcon, kFullIcon). It carries this integration's mark (kDesktopMark) and names the
// machine whose bin it shows (kMachineKey: the machine folder); nothing here touches a launcher
// without the mark, or one of another machine (a test's machine never rewrites the user's launcher).
//
// The icon follows the bin in every process that changes it: the bin icon's update ends with the
// shell's image-change notice (SHChangeNotify with SHCNE_UPDATEIMAGE), and a host that called
// FollowBinIconOnDesktop hears its own notices and rewrites the launcher's Icon line to the picture the
// registry now shows for the bin (the DefaultIcon key's default value: its EMPTY or FULL value),
// atomically and only when it changes. The desktop's file manager sees the file change; nothing polls.
//
// Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace emberbox::desktop {

inline constexpr char kLauncherName[] = "Emberbox.desktop";
inline constexpr char kEmptyIcon[] = "emberbox-empty";
inline constexpr char kFullIcon[] = "emberbox-full";
inline constexpr char kMachineKey[] = "X-Emberbox-Machine";

enum class BinPicture { kEmpty, kFull };

// The picture the registry shows for the bin: full when the bin class's DefaultIcon default value is
// its FULL value, else empty (also while the bin is not registered).
BinPicture RegisteredBinPicture();

// The icon name of a picture.
const char* IconName(BinPicture picture);

// The launcher's text: `exec` (a desktop entry's Exec value) run on a double click or a drop, the
// picture's icon, the mark and `machine`.
std::string BinLauncherText(std::string_view exec, BinPicture picture, std::string_view machine);

// The autostart entry that puts the bin in the panel's notification area at login: `exec` (the
// explorer's --tray), with the mark.
std::string TrayAutostartText(std::string_view exec);

// Where the launcher lies: UserDesktopFolder() + "/Emberbox.desktop"; "" when the user has no desktop
// folder.
std::string BinLauncherPath();

// True when `text` is a launcher of this integration for the machine `machine`.
bool IsOwnLauncher(std::string_view text, std::string_view machine);

// `text` with its Icon line showing `picture`; unchanged when it shows it already.
std::string WithPicture(std::string_view text, BinPicture picture);

// Brings the launcher at `path` to `picture` when it is a launcher of this machine (MachineHome) that
// shows the other one, keeping its mode. True when it is up to date (or none of ours); false with a
// message when it could not be rewritten.
bool ShowPictureOnLauncher(const std::string& path, BinPicture picture, std::string* error);

// Marks the launcher at `path` trusted for GNOME's desktop (`gio set PATH metadata::trusted true`),
// which runs a launcher only when it is executable and so marked; other desktops need only the
// executable bit. False with the reason when gio is missing or refused (no session's file-metadata
// service, as on a headless machine).
bool MarkTrusted(const std::string& path, std::string* error);

// Where the icon theme has `name` (an icon of hicolor's apps, any size, in a data folder of
// $XDG_DATA_DIRS or /usr/local/share:/usr/share); "" when it has none. The user's own data folder is
// not looked at: that is where the integration puts the pictures the theme lacks.
std::string ThemeIconFile(std::string_view name);

// Where the integration puts a picture the theme lacks: $XDG_DATA_HOME/icons/hicolor/scalable/apps.
std::string UserIconPath(std::string_view name);

// The picture `svg` as the integration writes it for the user: carrying the integration's mark on a
// line of its own, in an XML comment ahead of the picture.
std::string MarkedPicture(std::string_view svg);

// From now on every image-change notice this process sends brings the user's launcher to the
// registered picture (ShowPictureOnLauncher with RegisteredBinPicture). Hosts call it once at start.
void FollowBinIconOnDesktop();

}  // namespace emberbox::desktop
