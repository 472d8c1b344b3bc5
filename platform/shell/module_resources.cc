/*
 * Backs GetModuleHandleA and LoadIconA with a registry of modules already loaded through dlopen
 * and a cache of icon pictures read from their ELF files. A module handle is the address of a heap
 * string kept per host path, so it stays the same for the life of the process, and ModulePath maps
 * it back. LoadIconA reads the module's icon section through ReadElfSection and stores the picture
 * under its location. It then returns a named icon for that location, which IconPicture later
 * resolves. One mutex guards both maps; the file is read outside it.
 */
#include "platform/shell/module_resources.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/files/paths.h"

namespace emberbox::platform {

namespace {

constexpr DWORD kModNotFound = 126;             // ERROR_MOD_NOT_FOUND
constexpr DWORD kResourceNameNotFound = 1814;  // ERROR_RESOURCE_NAME_NOT_FOUND

// Loaded modules by path, each with a stable handle, and the pictures of the icons loaded from them.
struct Modules {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<std::string>> by_path;  // the handle is the string's address
  // The transparent comparator lets IconPicture look up by string_view without building a string.
  std::map<std::string, std::string, std::less<>> pictures;
};
Modules& TheModules() {
  static Modules* modules = new Modules;
  return *modules;
}

template <typename T>
bool ReadAt(std::ifstream& in, std::uint64_t offset, T* out, size_t count = 1) {
  in.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(sizeof(T) * count)));
}

}  // namespace

bool ReadElfSection(const std::string& host_path, std::string_view section, std::string* text) {
  std::ifstream in(host_path, std::ios::binary);
  Elf64_Ehdr header;
  // Only 64-bit ELF files are read, and only when the section header size matches Elf64_Shdr and
  // the section-name index is in range.
  if (!in || !ReadAt(in, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) ||
      header.e_shstrndx >= header.e_shnum) {
    return false;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!ReadAt(in, header.e_shoff, sections.data(), sections.size())) return false;
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  // Both the name table and the wanted section are capped at 1 << 24 bytes (16 MiB) before
  // anything is allocated for them.
  if (names.sh_size > (1u << 24)) return false;
  std::string strings(names.sh_size, '\0');
  if (!ReadAt(in, names.sh_offset, strings.data(), strings.size())) return false;
  // The first section with the wanted name decides; a later section of the same name is never
  // read.
  for (const Elf64_Shdr& s : sections) {
    // A NOBITS section has no bytes in the file, and a name offset past the string table cannot be
    // read, so both are skipped.
    if (s.sh_name >= strings.size() || s.sh_type == SHT_NOBITS) continue;
    if (std::string_view(strings.c_str() + s.sh_name) != section) continue;
    if (s.sh_size > (1u << 24)) return false;
    text->assign(s.sh_size, '\0');
    if (!ReadAt(in, s.sh_offset, text->data(), text->size())) return false;
    text->resize(strnlen(text->c_str(), text->size()));  // the array's own NUL ends it
    return true;
  }
  return false;
}

std::string ModulePath(HMODULE module) {
  Modules& modules = TheModules();
  std::lock_guard lock(modules.mutex);
  for (const auto& [path, handle] : modules.by_path) {
    if (handle.get() == module) return path;
  }
  return "";
}

std::string IconPicture(std::string_view location) {
  Modules& modules = TheModules();
  std::lock_guard lock(modules.mutex);
  auto it = modules.pictures.find(location);
  return it == modules.pictures.end() ? std::string() : it->second;
}

}  // namespace emberbox::platform

using namespace emberbox::platform;

HMODULE GetModuleHandleA(LPCSTR path) {
  if (!path || !*path) {
    SetLastError(kModNotFound);
    return nullptr;
  }
  std::string host = path;
  ResolvedPath resolved;
  // Only a path whose second character is a colon is treated as a Windows path; if resolving it
  // fails, the path is used as given.
  if (host.size() >= 2 && host[1] == ':' && ResolveWindowsPath(host, &resolved) == ERROR_SUCCESS) host = resolved.host;
  // RTLD_NOLOAD succeeds only for a module already in the process; nothing new is loaded.
  void* loaded = dlopen(host.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!loaded) {
    SetLastError(kModNotFound);
    return nullptr;
  }
  dlclose(loaded);  // RTLD_NOLOAD took a reference; a module handle holds none
  Modules& modules = TheModules();
  std::lock_guard lock(modules.mutex);
  // Keyed by host path, so asking for the same module again returns the same handle.
  auto& handle = modules.by_path[host];
  if (!handle) handle = std::make_unique<std::string>(host);
  return handle.get();
}

HICON LoadIconA(HINSTANCE module, LPCSTR name) {
  // MAKEINTRESOURCEA carries the number in the pointer itself; a value of 0 or above 0xFFFF is
  // refused below.
  const auto id = reinterpret_cast<std::uintptr_t>(name);
  const std::string path = ModulePath(module);
  std::string picture;
  if (path.empty() || id == 0 || id > 0xFFFF ||
      !ReadElfSection(path, ".emberbox.icon." + std::to_string(id), &picture) || picture.empty()) {
    // Module-not-found is reported only for an unknown handle; every other miss, an empty picture
    // included, is reported as a missing resource.
    SetLastError(path.empty() ? kModNotFound : kResourceNameNotFound);
    return nullptr;
  }
  // For module path /lib/a.so and number 7 the location is "/lib/a.so,-7"; this names both the
  // cached picture and the icon handle.
  const std::string location = path + ",-" + std::to_string(id);
  {
    Modules& modules = TheModules();
    std::lock_guard lock(modules.mutex);
    // A later load of the same icon replaces the cached picture with what the file holds then.
    modules.pictures[location] = picture;
  }
  return CreateNamedIcon(location);
}
