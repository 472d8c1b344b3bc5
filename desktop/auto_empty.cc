/*
 * Writes, reads and removes the two systemd user units and the enabling link that make the bin
 * empty itself by timer. ReadAutoEmpty sorts what is on disk: it checks each unit for the leading
 * mark, splits the service's ExecStart back into program and days, and compares both units with
 * freshly generated texts. TurnAutoEmptyOn and TurnAutoEmptyOff inspect the same files first and
 * leave anything without the mark alone. They then change the files, then the settings record, and
 * only last tell a running user manager. SystemdWord quotes words into the service and SplitWords
 * reads them back, so the two must agree.
 */
#include "desktop/auto_empty.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "desktop/file_replace.h"
#include "desktop/user_places.h"
#include "desktop/user_manager.h"
#include "settings/auto_empty_record.h"

namespace emberbox::desktop {

namespace {

// The same name serves as the timer's file name, the link's name in timers.target.wants and the
// unit that systemctl starts and stops.
constexpr char kTimerName[] = "emberbox-autoempty.timer";

// Both units use this, so their descriptions always name the same days.
std::string Description(int days) {
  return "Shred what has been in the Emberbox bin longer than " + std::to_string(days) + " days";
}

// The words of a unit's command line as SystemdWord writes them; false for anything else.
bool SplitWords(std::string_view line, std::vector<std::string>* words) {
  // Only the command part after "ExecStart=" is passed in. For example, "\"/my bins/emberbox\"
  // empty --older-than 30" gives the words "/my bins/emberbox", "empty", "--older-than" and "30".
  // ReadAutoEmpty depends on that order.
  size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++at;
      continue;
    }
    std::string word;
    const bool quoted = line[at] == '"';
    if (quoted) ++at;
    for (;; ++at) {
      if (at == line.size()) {
        // An opening quote with no closing one means the line was not written by SystemdWord, so
        // the whole line is rejected.
        if (quoted) return false;
        break;
      }
      const char c = line[at];
      if (quoted && c == '"') {
        ++at;
        break;
      }
      if (!quoted && c == ' ') break;
      if (quoted && c == '\\' && at + 1 < line.size()) {
        word += line[++at];
      } else if ((c == '%' || c == '$') && at + 1 < line.size() && line[at + 1] == c) {
        word += line[at++];
      } else {
        word += c;
      }
    }
    words->push_back(std::move(word));
  }
  return true;
}

// The value of the first line of `text` that begins with `key`.
bool LineValue(const std::string& text, std::string_view key, std::string* value) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    // Only the first match counts. A key must start its line exactly, so an indented line does not
    // match.
    if (line.substr(0, key.size()) == key) {
      *value = line.substr(key.size());
      return true;
    }
    at = end + 1;
  }
  return false;
}

// The mark has to be at the very start of the file. A shorter file can never match, because
// compare only looks at the characters the file has.
bool HasMark(const std::string& text) { return text.compare(0, std::strlen(kAutoEmptyMark), kAutoEmptyMark) == 0; }

// Where the link at `path` points, made absolute against its folder; "" when it is no link.
std::string LinkTarget(const std::string& path) {
  char target[PATH_MAX];
  // One byte is held back from the buffer. A result of 0 or -1 (not a link, or missing) yields "".
  const ssize_t size = readlink(path.c_str(), target, sizeof target - 1);
  if (size <= 0) return "";
  std::string text(target, static_cast<size_t>(size));
  // A relative target is resolved against the link's folder. For example,
  // "../emberbox-autoempty.timer" under ".../timers.target.wants/" becomes
  // ".../timers.target.wants/../emberbox-autoempty.timer", which realpath in IsOurLink then
  // resolves.
  if (text[0] != '/') text = path.substr(0, path.find_last_of('/') + 1) + text;
  return text;
}

bool IsOurLink(const AutoEmptyUnits& units) {
  const std::string target = LinkTarget(units.wants);
  if (target.empty()) return false;
  // The exact string is compared first, which covers the absolute link that TurnAutoEmptyOn makes.
  // Otherwise both paths are resolved, so a relative link or one through a linked folder still
  // counts. Either side failing to resolve means the link is not ours.
  if (target == units.timer) return true;
  char a[PATH_MAX], b[PATH_MAX];
  return realpath(target.c_str(), a) && realpath(units.timer.c_str(), b) && std::strcmp(a, b) == 0;
}

// One unit file as found: missing, ours with its text, or in the way.
enum class Found { kMissing, kOurs, kForeign, kUnreadable };
Found FindUnit(const std::string& path, std::string* text) {
  // kUnreadable keeps a unit that exists but cannot be read apart from a missing one. Neither on
  // nor off rewrites or removes such a unit.
  if (!Exists(path)) return Found::kMissing;
  if (!ReadWholeFile(path, text)) return Found::kUnreadable;
  return HasMark(*text) ? Found::kOurs : Found::kForeign;
}

bool Unlink(const std::string& path, std::string* error) {
  // A file that is already gone counts as removed. errno is only read after unlink has failed,
  // which the order of the || ensures.
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  *error = "cannot remove " + path + ": " + std::strerror(errno);
  return false;
}

}  // namespace

AutoEmptyUnits UserAutoEmptyUnits() {
  const std::string folder = ConfigHome() + "/systemd/user/";
  // The order is service, timer, wants, matching the order of the fields in AutoEmptyUnits.
  return {folder + "emberbox-autoempty.service", folder + kTimerName, folder + "timers.target.wants/" + kTimerName};
}

Environment AutoEmptyEnvironment() {
  Environment environment;
  // Only variables that are set and non-empty are carried, always in this order. That keeps the
  // generated service text stable, so ReadAutoEmpty can compare it byte for byte.
  for (const char* name : {"EMBERBOX_HOME", "EMBERBOX_DRIVES"}) {
    const char* value = std::getenv(name);
    if (value && *value) environment.emplace_back(name, value);
  }
  return environment;
}

bool SystemdWord(std::string_view word, bool command, std::string* quoted) {
  // An empty word starts as not plain, so it comes out as "\"\"" and still takes up a word.
  bool plain = !word.empty();
  std::string body;
  for (const char c : word) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return false;
    // Any character that needs escaping (" or \) also clears plain. Escapes therefore only ever
    // appear inside quotes.
    if (!(std::isalnum(u) || std::strchr("/._-+:,@=", c) || u >= 0x80)) plain = false;
    if (c == '"' || c == '\\') body += '\\';
    body += c;
    // In "/opt/100%/$HOME" with command true, the % becomes %% and the $ becomes $$. With command
    // false, only the % is doubled.
    if (c == '%' || (command && c == '$')) body += c;
  }
  *quoted = plain ? body : "\"" + body + "\"";
  return true;
}

bool AutoEmptyServiceText(const std::string& program, int days, const Environment& environment, std::string* text) {
  std::string exec;
  // Only the program is quoted. The other words of ExecStart are fixed text, so SplitWords finds
  // "empty", "--older-than" and the days at indexes 1 to 3.
  if (!SystemdWord(program, true, &exec)) return false;
  *text = std::string(kAutoEmptyMark) +
          "\n"
          "[Unit]\n"
          "Description=" + Description(days) + "\n"
          "Documentation=man:emberbox(1)\n"
          "\n"
          "[Service]\n"
          "Type=oneshot\n";
  for (const auto& [name, value] : environment) {
    std::string assignment;
    // Name and value are quoted together as one word. Passing false leaves $ single in the
    // assignment.
    if (!SystemdWord(name + "=" + value, false, &assignment)) return false;
    *text += "Environment=" + assignment + "\n";
  }
  *text += "ExecStart=" + exec + " empty --older-than " + std::to_string(days) +
           " --yes --no-progress\n"
           // A shred in the background gives way to what the person does.
           "Nice=10\n"
           "IOSchedulingClass=idle\n";
  return true;
}

std::string AutoEmptyTimerText(int days) {
  // The mark opens the first line, as HasMark requires, or the timer would count as foreign.
  return std::string(kAutoEmptyMark) +
         "\n"
         "[Unit]\n"
         "Description=" + Description(days) + ", every day\n"
         "Documentation=man:emberbox(1)\n"
         "\n"
         "[Timer]\n"
         "OnCalendar=daily\n"
         "Persistent=true\n"
         "\n"
         "[Install]\n"
         "WantedBy=timers.target\n";
}

AutoEmptyState ReadAutoEmpty(const AutoEmptyUnits& units) {
  AutoEmptyState state;
  std::string service, timer;
  const Found found_service = FindUnit(units.service, &service);
  const Found found_timer = FindUnit(units.timer, &timer);
  const bool link = Exists(units.wants);
  // Both units are checked before the link, and a foreign unit wins over an unreadable one only
  // within the same unit. The service is checked before the timer.
  for (const auto& [found, path] : {std::pair{found_service, units.service}, std::pair{found_timer, units.timer}}) {
    if (found == Found::kForeign) {
      state.kind = AutoEmptyState::Kind::kForeign;
      state.detail = path + " is not emberbox's own";
      return state;
    }
    if (found == Found::kUnreadable) {
      state.kind = AutoEmptyState::Kind::kBroken;
      state.detail = path + " cannot be read";
      return state;
    }
  }
  // Exists does not check what the link points at, so a wants link to anything other than our
  // timer makes the whole set foreign.
  if (link && !IsOurLink(units)) {
    state.kind = AutoEmptyState::Kind::kForeign;
    state.detail = units.wants + " does not link to " + units.timer;
    return state;
  }
  // Nothing is there, so the default state is kOff.
  if (found_service == Found::kMissing && found_timer == Found::kMissing && !link) return state;
  if (found_service == Found::kOurs) {
    std::string exec;
    std::vector<std::string> words;
    long days = 0;
    // The days must be a whole positive number that fits in an int. For example, "30" gives 30,
    // while "30x" leaves end at 'x' and "0" fails the range check. Either way days falls back to
    // 0, meaning broken.
    if (LineValue(service, "ExecStart=", &exec) && SplitWords(exec, &words) && words.size() >= 4 &&
        words[1] == "empty" && words[2] == "--older-than") {
      char* end = nullptr;
      days = std::strtol(words[3].c_str(), &end, 10);
      if (*end || days <= 0 || days > INT_MAX) days = 0;
    }
    if (days == 0) {
      state.kind = AutoEmptyState::Kind::kBroken;
      state.detail = units.service + " does not say what it runs";
      return state;
    }
    state.days = static_cast<int>(days);
    state.program = words[0];
  }
  // When the service is ours, days and program are already filled in here, so an incomplete state
  // still reports them.
  if (found_service == Found::kMissing || found_timer == Found::kMissing || !link) {
    state.kind = AutoEmptyState::Kind::kIncomplete;
    state.detail = "incomplete: ";
    const char* sep = "";
    for (const auto& [missing, path] : {std::pair{found_service == Found::kMissing, units.service},
                                       std::pair{found_timer == Found::kMissing, units.timer},
                                       std::pair{!link, units.wants}}) {
      if (!missing) continue;
      state.detail += sep + path + " is missing";
      sep = ", ";
    }
    return state;
  }
  state.kind = AutoEmptyState::Kind::kOn;
  std::string wanted;
  // A different program is reported before any text comparison, since the regenerated text would
  // differ anyway.
  if (state.program != ThisProgram()) {
    state.detail = "it runs " + state.program + ", not this emberbox";
  } else if (!AutoEmptyServiceText(state.program, state.days, AutoEmptyEnvironment(), &wanted) || wanted != service ||
             AutoEmptyTimerText(state.days) != timer) {
    state.detail = "out of date";
  }
  return state;
}

bool TurnAutoEmptyOn(const AutoEmptyUnits& units, int days, std::vector<std::string>* said, std::string* error) {
  // Only kForeign stops the change. Broken, incomplete and out-of-date units are simply rewritten
  // over.
  const AutoEmptyState state = ReadAutoEmpty(units);
  if (state.kind == AutoEmptyState::Kind::kForeign) {
    *error = state.detail + "; left alone";
    return false;
  }
  std::string service_text;
  if (!AutoEmptyServiceText(ThisProgram(), days, AutoEmptyEnvironment(), &service_text)) {
    *error = "the path of this program, or EMBERBOX_HOME or EMBERBOX_DRIVES, holds a control character";
    return false;
  }
  bool changed = false;
  for (const auto& [path, text] : {std::pair{units.service, service_text}, std::pair{units.timer, AutoEmptyTimerText(days)}}) {
    std::string now;
    // A unit whose text already matches is skipped, so running on twice writes nothing and does
    // not reload the manager.
    if (ReadWholeFile(path, &now) && now == text) continue;
    if (!ReplaceFile(path, text, 0644, error)) return false;
    said->push_back("written: " + path);
    changed = true;
  }
  // Exists is checked rather than IsOurLink; ReadAutoEmpty has already refused a foreign link. The
  // link's folder is created first, because timers.target.wants may not exist yet.
  if (!Exists(units.wants)) {
    const std::string folder = units.wants.substr(0, units.wants.find_last_of('/'));
    if (!MakeFolders(folder) || symlink(units.timer.c_str(), units.wants.c_str()) != 0) {
      *error = "cannot link " + units.wants + ": " + std::strerror(errno);
      return false;
    }
    said->push_back("enabled: " + units.wants);
    changed = true;
  }
  // The settings are written only after the files are in place. That way a failure here leaves
  // working units and an error saying so.
  if (const LONG recorded = settings::WriteAutoEmptyDays(days); recorded != ERROR_SUCCESS) {
    *error = "the units are written, but the settings cannot record the days (registry error " +
             std::to_string(recorded) + ")";
    return false;
  }
  if (!UserManagerRunning()) {
    said->push_back("No systemd user manager runs now: the timer starts with it, at the next login.");
    return true;
  }
  // daemon-reload runs only when a file changed, while start runs every time. Starting an already
  // running timer is harmless for systemctl.
  if ((changed && !RunUserSystemctl({"daemon-reload"}, error)) || !RunUserSystemctl({"start", kTimerName}, error)) {
    *error = "the units are written, but " + *error;
    return false;
  }
  said->push_back("The timer runs from now on (systemctl --user list-timers shows it).");
  return true;
}

bool TurnAutoEmptyOff(const AutoEmptyUnits& units, std::vector<std::string>* said, std::string* error) {
  std::string service, timer;
  const Found found_service = FindUnit(units.service, &service);
  const Found found_timer = FindUnit(units.timer, &timer);
  // Only a link that points at our timer is removed. A foreign link, like a foreign unit, stays.
  const bool link = IsOurLink(units);
  const bool running = UserManagerRunning();
  // A failure to stop is noted in said and does not stop the run. The files are still removed.
  if (running && (found_timer == Found::kOurs || link) && !RunUserSystemctl({"stop", kTimerName}, error)) {
    said->push_back("The timer could not be stopped: " + *error);
  }
  if (link) {
    if (!Unlink(units.wants, error)) return false;
    said->push_back("removed: " + units.wants);
  }
  // The timer is removed before the service. Unreadable units are neither removed nor mentioned.
  for (const auto& [found, path] : {std::pair{found_timer, units.timer}, std::pair{found_service, units.service}}) {
    if (found == Found::kOurs) {
      if (!Unlink(path, error)) return false;
      said->push_back("removed: " + path);
    } else if (found == Found::kForeign) {
      said->push_back("left alone: " + path + " is not emberbox's own");
    }
  }
  if (const LONG recorded = settings::WriteAutoEmptyDays(0); recorded != ERROR_SUCCESS) {
    *error = "the units are removed, but the settings still record the days (registry error " +
             std::to_string(recorded) + ")";
    return false;
  }
  // A reload is asked for only when something of ours was removed. Its failure is reported and off
  // still succeeds.
  if (running && (link || found_timer == Found::kOurs || found_service == Found::kOurs) &&
      !RunUserSystemctl({"daemon-reload"}, error)) {
    said->push_back("The user's manager could not be told: " + *error);
  }
  return true;
}

void RecordAutoEmpty(const AutoEmptyState& state) {
  // Any state other than kOn, including kIncomplete, records 0 days.
  settings::WriteAutoEmptyDays(state.kind == AutoEmptyState::Kind::kOn ? state.days : 0);
}

}  // namespace emberbox::desktop
