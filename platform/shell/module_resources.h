// Modules loaded into the process and the icons they carry.
//
// A module's icon resource N is the ELF section ".emberbox.icon.N" of its file, holding the icon's
// picture as SVG text; a module declares one with EMBERBOX_ICON_RESOURCE. Icons are known by their
// location, "module path,-N", which is also their name in the system image list; a backend draws one
// with IconPicture. Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "platform/shell/image_list.h"
#include "platform/base/windef.h"

using HMODULE = void*;
using HINSTANCE = HMODULE;

// MAKEINTRESOURCE: a resource named by its number.
inline LPCSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id)); }

// Declares icon resource `id` of the module being built, with the SVG text `svg`.
#define EMBERBOX_ICON_RESOURCE(id, svg)                                                             \
  extern "C" __attribute__((section(".emberbox.icon." #id), used, visibility("hidden")))          \
  const char emberbox_icon_resource_##id[] = svg

// The handle of a module already loaded into the process from `path` (as dlopen knows it, or as a
// Windows path); null with ERROR_MOD_NOT_FOUND when it is not loaded. No reference is taken.
HMODULE GetModuleHandleA(LPCSTR path);

// Icon resource `name` (MAKEINTRESOURCEA(N)) of `module`; null with ERROR_RESOURCE_NAME_NOT_FOUND when
// the module has none of that number. Destroyed with DestroyIcon.
HICON LoadIconA(HINSTANCE module, LPCSTR name);

namespace emberbox::platform {

// The host path of a module handle; "" for an unknown handle.
std::string ModulePath(HMODULE module);

// The SVG picture of an icon loaded from a module, by its location; "" for other icons.
std::string IconPicture(std::string_view location);

// The text of section `section` of the ELF file at `host_path`; false when it has none.
bool ReadElfSection(const std::string& host_path, std::string_view section, std::string* text);

}  // namespace emberbox::platform
