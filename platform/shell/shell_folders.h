// The user's shell folders: the machine's Desktop and Send To folders, and the Windows paths under
// which the user's Shell Folders key names them, as the shell keeps that key for the programs that
// read it.
//
// Thread-safe.
#pragma once

namespace emberbox::platform {

// Under HKEY_CURRENT_USER.
inline constexpr char kShellFoldersKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Makes the machine's folders "Desktop" and "SendTo" and, for each that lies on a drive, writes its
// Windows path ("C:\...\SendTo") as the value of that name in the Shell Folders key when the value is
// missing. A value already there is left alone, whatever it names; a folder outside every drive gets
// no value. Nothing is reported. The registry runs it when a process opens a machine's registry (once
// per process and machine), so that a fresh machine's programs find a Send To folder that is there.
void EnsureShellFolders();

}  // namespace emberbox::platform
