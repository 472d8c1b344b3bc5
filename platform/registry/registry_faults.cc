/*
 * Parses the fault rules kept in EMBERBOX_REGISTRY_FAULTS and applies them when rights are granted
 * or a value is set. Each rule is an action, a hive and an optional key path; a fail-set rule may
 * name one value after a '|'. Grant and SetFails read and parse the variable again on every call
 * through CurrentFaults. SetRegistryFaults checks rules with the same parser before storing them,
 * so rules stored through it always parse.
 */
#include "platform/registry/registry_faults.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/paths.h"

namespace emberbox::platform::registry {

namespace {

// The rights a deny-write rule withholds. Asking for any of them under a covered key fails, except
// with MAXIMUM_ALLOWED, where they are dropped instead.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

enum class FaultKind { kDenyOpen, kDenyWrite, kFailSet };

struct Fault {
  FaultKind kind;
  std::int64_t hive;
  KeyPath path;
  std::string value;  // kFailSet: the value's name; "" with any_value
  bool any_value = false;
};

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Entries are split at ';' and counted from 1, blank ones included but skipped, so an error's
// number is the entry's position. Example: "deny-open HKCU\Software\A;;fail-set
// HKLM\Config|Broken" gives entry 1 as kDenyOpen on HKCU with path {Software, A}. Entry 2 is
// skipped, and entry 3 is kFailSet on HKLM with path {Config} and value "Broken". The first bad
// entry stops parsing and returns false.
bool ParseFaults(std::string_view rules, std::vector<Fault>* faults, std::string* error) {
  faults->clear();
  std::size_t number = 0;
  while (!rules.empty()) {
    std::size_t end = rules.find(';');
    std::string_view entry = Trim(rules.substr(0, end));
    rules = end == std::string_view::npos ? std::string_view() : rules.substr(end + 1);
    ++number;
    if (entry.empty()) continue;
    auto fail = [&](const std::string& why) {
      if (error) *error = "registry fault " + std::to_string(number) + " '" + std::string(entry) + "': " + why;
      return false;
    };
    std::size_t blank = entry.find_first_of(" \t");
    std::string_view action = entry.substr(0, blank);
    std::string_view target = blank == std::string_view::npos ? std::string_view() : Trim(entry.substr(blank));
    Fault fault{};
    if (action == "deny-open") fault.kind = FaultKind::kDenyOpen;
    else if (action == "deny-write") fault.kind = FaultKind::kDenyWrite;
    else if (action == "fail-set") fault.kind = FaultKind::kFailSet;
    else return fail("unknown action (deny-open, deny-write or fail-set)");
    // The value name is split off before the key path is parsed, so the name may hold backslashes.
    // An empty name after '|' means the default value; no '|' at all means any value.
    if (fault.kind == FaultKind::kFailSet) {
      std::size_t bar = target.find('|');
      if (bar == std::string_view::npos) fault.any_value = true;
      else fault.value = std::string(target.substr(bar + 1)), target = target.substr(0, bar);
    }
    // Only the text before the first backslash names the hive; with no backslash the rule covers
    // the whole hive and its path stays empty.
    std::size_t slash = target.find('\\');
    HKEY hive = HiveFromName(target.substr(0, slash));
    if (!hive) return fail("expected a key that starts with HKCR, HKCU or HKLM");
    fault.hive = HiveId(hive);
    if (slash != std::string_view::npos && ParseKeyPath(target.substr(slash + 1), &fault.path) != ERROR_SUCCESS) {
      return fail("malformed key path");
    }
    faults->push_back(std::move(fault));
  }
  return true;
}

std::vector<Fault> CurrentFaults() {
  std::vector<Fault> faults;
  const char* rules = std::getenv("EMBERBOX_REGISTRY_FAULTS");
  // A variable that does not parse, such as one set other than through SetRegistryFaults, yields
  // no rules at all rather than some of them.
  if (rules && !ParseFaults(rules, &faults, nullptr)) faults.clear();
  return faults;
}

// A prefix match with names compared ignoring case: a rule on {Software, A} covers {software, a}
// and {Software, A, B} but not {Software}. An empty rule path covers every key of its hive.
bool Covers(const Fault& fault, std::int64_t hive, const KeyPath& path) {
  if (fault.hive != hive || fault.path.size() > path.size()) return false;
  for (std::size_t i = 0; i < fault.path.size(); ++i) {
    if (!EqualsIgnoreCase(fault.path[i], path[i])) return false;
  }
  return true;
}

// Generic rights become key rights, and the WOW64 view flags and SYNCHRONIZE are removed; for
// example, GENERIC_READ | KEY_WOW64_64KEY gives KEY_READ.
REGSAM MapGeneric(REGSAM desired) {
  REGSAM rights = desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | KEY_WOW64_32KEY |
                              KEY_WOW64_64KEY | SYNCHRONIZE);
  if (desired & (GENERIC_READ | GENERIC_EXECUTE)) rights |= KEY_READ;
  if (desired & GENERIC_WRITE) rights |= KEY_WRITE;
  if (desired & GENERIC_ALL) rights |= KEY_ALL_ACCESS;
  return rights;
}

}  // namespace

LONG Grant(std::int64_t hive, const KeyPath& path, bool null_dacl, REGSAM desired, REGSAM* granted) {
  REGSAM wanted = MapGeneric(desired);
  bool maximum = (wanted & MAXIMUM_ALLOWED) != 0;
  wanted &= ~MAXIMUM_ALLOWED;
  if (maximum) wanted |= KEY_ALL_ACCESS;
  // A null DACL skips every rule, deny-open included.
  if (!null_dacl) {
    for (const Fault& fault : CurrentFaults()) {
      // fail-set rules play no part in granting. A covering deny-open refuses outright, whatever
      // rights were asked for.
      if (fault.kind == FaultKind::kFailSet || !Covers(fault, hive, path)) continue;
      if (fault.kind == FaultKind::kDenyOpen) return ERROR_ACCESS_DENIED;
      if (wanted & kWriteRights) {
        if (!maximum) return ERROR_ACCESS_DENIED;
        wanted &= ~kWriteRights;
      }
    }
  }
  *granted = wanted;
  return ERROR_SUCCESS;
}

bool SetFails(std::int64_t hive, const KeyPath& path, std::string_view name) {
  for (const Fault& fault : CurrentFaults()) {
    // Unlike Grant, the key must be the rule's own key: the equal-length check keeps a rule on
    // HKLM\Config from failing its subkeys' values.
    if (fault.kind != FaultKind::kFailSet || fault.hive != hive || fault.path.size() != path.size()) continue;
    if (!Covers(fault, hive, path)) continue;
    if (fault.any_value || EqualsIgnoreCase(fault.value, name)) return true;
  }
  return false;
}

}  // namespace emberbox::platform::registry

bool emberbox::platform::SetRegistryFaults(std::string_view rules, std::string* error) {
  std::vector<registry::Fault> faults;
  if (!registry::ParseFaults(rules, &faults, error)) return false;
  // Empty rules remove the variable. Either way, the new rules hold from this process's next
  // registry call, and for children started afterwards, since they inherit the environment.
  if (rules.empty()) unsetenv("EMBERBOX_REGISTRY_FAULTS");
  else setenv("EMBERBOX_REGISTRY_FAULTS", std::string(rules).c_str(), 1);
  return true;
}
