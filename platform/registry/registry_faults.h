// Inside the platform: who may do what with a registry key. The rights a caller gets when it asks for
// some (generic rights and MAXIMUM_ALLOWED mapped to the key's own), and the injected fault rules
// (EMBERBOX_REGISTRY_FAULTS, see SetRegistryFaults in registry.h) that withhold them.
//
// The rules are read from the environment on every call, so a test's rules hold at once, in this
// process and in the children it starts. Thread-safe as far as the environment is: rules are set by
// tests before the threads that use the registry run.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/registry/registry_keys.h"

namespace emberbox::platform::registry {

// The rights a caller gets on the key at `path` of `hive` when asking for `desired`: ERROR_SUCCESS with
// them in *granted, or ERROR_ACCESS_DENIED when a rule withholds one of them. MAXIMUM_ALLOWED asks for
// every right and takes what the rules leave. A key with a null DACL is exempt from the rules.
LONG Grant(std::int64_t hive, const KeyPath& path, bool null_dacl, REGSAM desired, REGSAM* granted);

// True when a rule makes setting the value `name` of the key at `path` of `hive` fail.
bool SetFails(std::int64_t hive, const KeyPath& path, std::string_view name);

}  // namespace emberbox::platform::registry
