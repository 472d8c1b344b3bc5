// Every host name has a Windows name, and every Windows name the platform hands out leads back to
// exactly one host name.
//
// A host (Linux) name may hold any byte but '/' and NUL; a Windows name may not hold \ : * ? " < > |
// or a control character (0x01-0x1F), may not end in a dot or a blank, and is text (UTF-8 here, as
// all ANSI text of this machine is). The mapping moves what Windows cannot hold into the private-use
// characters U+F000..U+F0FF, as POSIX layers under Windows do:
//   - each of \ : * ? " < > | and 0x01-0x1F, and a dot or blank that is the name's last character,
//     becomes U+F000 plus its code ("a: b" -> "a\uF03A b", "end." -> "end\uF02E");
//   - each byte that is not part of valid UTF-8 becomes U+F000 plus the byte (U+F080..U+F0FF);
//   - a character of U+F000..U+F0FF that the host name itself holds has each of its bytes escaped as
//     such a byte, so that no host name's Windows name can be taken for another's.
// Everything else is kept, reserved device names (CON, NUL.txt) included: the platform resolves them
// as the plain names they are on the host. Only non-letters are mapped, so ASCII case folding gives the
// same result before and after the mapping: names that are equal ignoring case stay so.
//
// The Windows name is UTF-8 and usually no longer than the host name; each mapped character or byte
// takes three bytes. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace emberbox::platform {

// The Windows name of host name `host_name` (one path component, not "." or "..").
std::string WindowsNameOf(std::string_view host_name);

// True when `host_name` is its own Windows name (WindowsNameOf gives it back unchanged): the cheap
// test before a copy.
bool IsOwnWindowsName(std::string_view host_name);

// The host name of Windows name `windows_name`: each U+F001..U+F0FF becomes the character or byte it
// stands for, everything else is kept. HostNameOf(WindowsNameOf(n)) == n for every host name n. The
// result is always one host name: U+F02F (it would be '/') is kept as it is, and a name that would
// come out as "." or ".." is given back unchanged.
std::string HostNameOf(std::string_view windows_name);

// True when `windows_name` is its own host name (HostNameOf gives it back unchanged): the cheap test
// before a copy.
bool IsOwnHostName(std::string_view windows_name);

// HostNameOf applied to each name of a Windows path ("C:\Docs\a\uF03A b" -> "C:\Docs\a: b"): what a
// person is shown of a path. The separators stay; a name that held a backslash shows it as it is.
std::string HostFormOfPath(std::string_view windows_path);

// True when `text` is valid UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace emberbox::platform
