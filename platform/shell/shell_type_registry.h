// File classes in the registry: HKEY_CLASSES_ROOT\.ext names a class (its default value), and the
// class key's default value is the type name the shell shows ("Text Document").
#pragma once

#include <string>
#include <string_view>

namespace emberbox::platform {

// The registered type name for an extension with its dot (".txt"); empty when there is none.
std::string RegisteredTypeName(std::string_view extension);

}  // namespace emberbox::platform
