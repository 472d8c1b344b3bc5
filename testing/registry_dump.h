// Test support: the whole content of registry hives as one comparable map, read through the registry's
// own enumeration.
#pragma once

#include <initializer_list>
#include <map>
#include <string>

namespace emberbox::testing {

// "HKCR\KEY" for each key (value ""), "HKCR\KEY|NAME" for each value (its type in decimal, a colon,
// its bytes), "HKCR\KEY|(dacl)" ("null") for a key that carries a null DACL. Key and value names are
// upper-cased, since the registry compares them without case; the hives themselves are not listed.
using RegistryDump = std::map<std::string, std::string>;
RegistryDump DumpRegistry(std::initializer_list<const char*> hives = {"HKCR", "HKLM"});

// The differences of two dumps, a line each, with NULs shown as \0; "" when they are equal.
std::string DumpDifference(const RegistryDump& got, const RegistryDump& want);

}  // namespace emberbox::testing
