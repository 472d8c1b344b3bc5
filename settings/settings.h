// The four user options, stored per user under HKEY_CURRENT_USER in the settings key, and the three
// ways they are read and written: by the option editors (read when shown, write on Apply) and by
// the shred run (read at its start, writing back its own defaults for what is missing).
//
// Every read and write opens the key with full access, creating it when it is missing, and closes it
// again; nothing is cached. An integer counts only when it is stored as REG_DWORD (4 bytes); anything
// else counts as absent and gives the reader's own default. A boolean is such an integer, nonzero
// being true, and is written as 1 or 0. Each value is read on its own.
//
// Runs on the caller's thread; there is no locking, the last write of a value wins.
#pragma once

#include <functional>
#include <string>

#include "platform/base/windef.h"

namespace emberbox::settings {

// Under HKEY_CURRENT_USER, used with its trailing backslash.
inline constexpr char kSettingsKey[] = "SOFTWARE\\vantrel\\Tunewright\\Emberbox\\";

inline constexpr char kShredCount[] = "ShredCount";
inline constexpr char kShowIndicator[] = "ShowIndicator";
inline constexpr char kInsertContext[] = "InsertContext";
inline constexpr char kInsertSendTo[] = "InsertSendTo";

struct Options {
  LONG shred_count;     // overwrite passes per file
  bool show_indicator;  // show the progress window while shredding
  bool insert_context;  // the file and folder context-menu entry is installed
  bool insert_send_to;  // the Send To shortcut exists
  bool operator==(const Options&) const = default;
};

// What the editors show when a value (or the whole key) is missing.
inline constexpr Options kEditorDefaults{
    .shred_count = 3, .show_indicator = false, .insert_context = true, .insert_send_to = true};

// The pass counts the editors' slider offers; a stored count outside them puts the slider at the
// nearer end.
inline constexpr LONG kMinPasses = 1;
inline constexpr LONG kMaxPasses = 10;
LONG SliderPosition(LONG stored_count);

// The editors' status line for a pass count: "The files will be overwritten for 3 time(s)".
std::string PassCountStatusLine(LONG count);

// The editor read: ShredCount, ShowIndicator, InsertContext, InsertSendTo in that order, each absent
// one replaced by its default; all four defaults when the key cannot be opened. `open_result`
// (optional) receives the result of opening the key.
Options ReadEditorOptions(LONG* open_result = nullptr);

// The two shell integrations that the editor write switches. Each returns false, with the error's
// text, when the switch fails.
struct IntegrationSwitches {
  std::function<bool(bool on, std::string* error)> file_menu_handler;
  std::function<bool(bool on, std::string* error)> send_to_shortcut;

  // SwitchFileMenuHandler and SwitchSendToShortcut.
  static IntegrationSwitches System();
};

enum class EditorWriteResult {
  kWritten,       // the sequence ran to its end (a value that could not be written was skipped)
  kKeyNotOpened,  // nothing written, neither switch run
  kSwitchFailed,  // a switch failed; the steps after it were skipped
};

// The editor write, in this order: ShredCount, ShowIndicator, InsertContext, the context-menu switch,
// InsertSendTo, the Send To switch. Each write is attempted on its own; one that fails is skipped.
// The switches get the options' states, whatever the writes did. `error` (optional) receives the
// reason for anything but kWritten.
EditorWriteResult WriteEditorOptions(const Options& options, std::string* error = nullptr,
                                     const IntegrationSwitches& switches = IntegrationSwitches::System());

// What a shred run works with when no options record overrides it.
struct ShredRunSettings {
  LONG pass_count = 1;
  bool show_progress = true;
};

// The shred-run read: when the key opens, ShredCount (absent: 1, and 1 is written back); then
// ShowIndicator (absent: on, and 1 is written back). ERROR_SUCCESS, or the error of a write-back that
// failed; when the key can be neither opened nor created, ShowIndicator cannot be read and its
// write-back fails too. After an error the run must stop before it touches any file.
LONG ReadShredRunSettings(ShredRunSettings* settings);

// What the shred-run read would find, read without creating the key or writing anything back:
// ShredCount (absent: 1) and ShowIndicator (absent: on), the run's defaults also when the key is
// missing. For a caller that must leave the settings as they are until the run's question is answered.
ShredRunSettings PeekShredRunSettings();

}  // namespace emberbox::settings
