// The record of the bin emptying itself: after how many days the user's daily timer shreds what lies
// in the bin (`emberbox autoempty`), kept as the value AutoEmptyDays (REG_DWORD) of the settings key,
// where the option editors read it to show it. The timer itself is the Linux desktop's (it is written
// and removed above the system); only its record is kept here, and nothing here acts on it.
//
// Runs on the caller's thread; the last write wins.
#pragma once

#include <string>

#include "platform/base/windef.h"

namespace emberbox::settings {

inline constexpr char kAutoEmptyDays[] = "AutoEmptyDays";

// The recorded days; 0 when the bin does not empty itself (no value, or one not stored as a positive
// REG_DWORD). The key is never created by the read.
LONG ReadAutoEmptyDays();

// Records `days`, or removes the record for 0. ERROR_SUCCESS or the registry's error; writing what is
// already recorded writes nothing.
LONG WriteAutoEmptyDays(LONG days);

// The editors' line for it: "Empties itself: every day, what has been in the bin longer than 30 days
// is shredded" or, for 0, that it does not and how to make it.
std::string AutoEmptyLine(LONG days);

}  // namespace emberbox::settings
