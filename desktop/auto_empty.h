// The bin that empties itself: a systemd user timer that fires once a day (and, when the computer was
// off at that time, soon after it next starts: Persistent=true), and the service it starts, which runs
// `emberbox empty --older-than DAYS --yes --no-progress` by this program's own path. The run's report
// goes to the user's journal (journalctl --user -u emberbox-autoempty).
//
// The units live in the user's unit folder, $XDG_CONFIG_HOME/systemd/user, enabled by a link in
// timers.target.wants as `systemctl --user enable` makes it. Each unit carries a mark by which it is
// known again: a unit of the same name without it is the user's own and is never replaced or removed,
// and `off` removes exactly what `on` wrote. When the user's manager runs it is told (user_manager.h);
// otherwise the timer starts with it, at the next login. The days are also recorded in the settings
// (settings::kAutoEmptyDays), from which the options windows show them.
//
// Runs on the caller's thread; two processes changing the units at once end with one's units whole.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace emberbox::desktop {

inline constexpr char kAutoEmptyMark[] = "# Made by 'emberbox autoempty on'; 'emberbox autoempty off' removes it.";

// Where the units are: host paths.
struct AutoEmptyUnits {
  std::string service;  // .../systemd/user/emberbox-autoempty.service
  std::string timer;    // .../systemd/user/emberbox-autoempty.timer
  std::string wants;    // .../systemd/user/timers.target.wants/emberbox-autoempty.timer, a link to `timer`
};
AutoEmptyUnits UserAutoEmptyUnits();

// The variables that choose the machine and its drives (EMBERBOX_HOME, EMBERBOX_DRIVES) as they are
// set now: the service carries them, so that the timer empties the bins this command sees.
using Environment = std::vector<std::pair<std::string, std::string>>;
Environment AutoEmptyEnvironment();

// `word` as one word of a unit's command line or assignment: as it is when it holds only safe
// characters, else in double quotes with " and \ escaped; % (a specifier) doubled, and $ (a
// variable) doubled where `command` says it is expanded. False for a control character, which no unit
// line can carry.
bool SystemdWord(std::string_view word, bool command, std::string* quoted);

// The texts of the two units. The service's text is false when the program's path or a variable holds
// a control character.
bool AutoEmptyServiceText(const std::string& program, int days, const Environment& environment, std::string* text);
std::string AutoEmptyTimerText(int days);

struct AutoEmptyState {
  enum class Kind {
    kOff,         // none of the three is there
    kOn,          // all three are there and ours
    kIncomplete,  // some of ours are there, not all
    kForeign,     // a unit of one of the names is not ours
    kBroken,      // ours, but it cannot be read or understood
  };
  Kind kind = Kind::kOff;
  int days = 0;         // kOn and kIncomplete (when the service is there): the days it shreds after
  std::string program;  // the program the service runs
  std::string detail;   // what is wrong, or for kOn why 'on' would write it anew ("" when it is as 'on' writes it)
};
AutoEmptyState ReadAutoEmpty(const AutoEmptyUnits& units);

// Writes the units for `days` (a unit already as it should be is not written again), the link, and the
// record; then tells the running manager. False with the reason when a unit of the name is not ours,
// or a file cannot be written (what was written stays, and `off` removes it). `said` gets a line for
// each thing done.
bool TurnAutoEmptyOn(const AutoEmptyUnits& units, int days, std::vector<std::string>* said, std::string* error);

// Stops the timer (where the manager runs), removes the link and the units that are ours, and the
// record. False with the reason when one cannot be removed. `said` gets a line for each thing removed.
bool TurnAutoEmptyOff(const AutoEmptyUnits& units, std::vector<std::string>* said, std::string* error);

// Brings the settings' record up to what `state` says (its days when on, none otherwise), so that the
// options windows show what the units do; the units may have been changed by hand.
void RecordAutoEmpty(const AutoEmptyState& state);

}  // namespace emberbox::desktop
