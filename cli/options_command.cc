// emberbox options: the four user options, shown as the option editors read them and changed as
// their Apply does.
#include <cctype>
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/command.h"
#include "cli/module.h"
#include "cli/options_window.h"
#include "desktop/auto_empty.h"
#include "platform/com/com.h"
#include "platform/files/paths.h"
#include "platform/registry/registry.h"
#include "settings/auto_empty_record.h"
#include "settings/settings.h"

namespace emberbox::cli {

namespace {

// Holds what the options command was given. Each optional stays empty unless its flag appeared,
// which is how Apply tells a requested change from the stored value.
struct OptionsArguments {
  bool json = false;
  bool window = false;
  std::optional<int> passes;
  std::optional<std::string> progress, context_menu, send_to;

  // True when at least one of the four options is to be written; --json and --window change
  // nothing by themselves.
  bool changes() const { return passes || progress || context_menu || send_to; }
};

// The value has been checked to be on or off, in any case.
bool IsOn(const std::string& value) { return platform::EqualsIgnoreCase(value, "on"); }

const char* OnOff(bool value) { return value ? "on" : "off"; }

// The days after which the bin empties itself, as its units say (0: it does not); the settings'
// record of them is brought up to date for the options windows.
int AutoEmptyDays() {
  // The state comes from the user's units, not from the settings. Recording it here keeps the
  // options windows' copy current whenever the options are printed or the window is opened.
  const desktop::AutoEmptyState state = desktop::ReadAutoEmpty(desktop::UserAutoEmptyUnits());
  desktop::RecordAutoEmpty(state);
  // Any state other than on reads as 0 (off), whatever days it carries.
  return state.kind == desktop::AutoEmptyState::Kind::kOn ? state.days : 0;
}

void Print(const settings::Options& options, bool json) {
  const int auto_empty = AutoEmptyDays();
  if (json) {
    // AutoEmptyDays is written as null rather than 0 when the bin does not empty itself.
    nlohmann::json out = {{"ShredCount", options.shred_count},
                          {"ShowIndicator", options.show_indicator},
                          {"InsertContext", options.insert_context},
                          {"InsertSendTo", options.insert_send_to},
                          {"AutoEmptyDays", auto_empty ? nlohmann::json(auto_empty) : nlohmann::json()}};
    std::cout << out.dump() << "\n";
    return;
  }
  std::string count_note = settings::PassCountStatusLine(options.shred_count);
  // A stored count outside the slider's range gets a note with the position the editors would show
  // for it instead.
  if (settings::SliderPosition(options.shred_count) != options.shred_count) {
    count_note += " (the editors' slider shows " + std::to_string(settings::SliderPosition(options.shred_count)) + ")";
  }
  // The cast matches %ld whatever type the count is stored in. Each %-4 pads its value so the
  // descriptions line up.
  std::printf("ShredCount     %-4ld %s\n", static_cast<long>(options.shred_count), count_note.c_str());
  std::printf("ShowIndicator  %-4s show the progress window while shredding\n", OnOff(options.show_indicator));
  std::printf("InsertContext  %-4s \"Send to Emberbox\" on the context menu of files and folders\n",
              OnOff(options.insert_context));
  std::printf("InsertSendTo   %-4s Emberbox in the Send To menu\n", OnOff(options.insert_send_to));
  if (auto_empty) {
    std::printf("AutoEmpty      %-4d every day, shred what has been in the bin longer than %d days (see autoempty)\n",
                auto_empty, auto_empty);
  } else {
    std::printf("AutoEmpty      off  the bin does not empty itself (see autoempty)\n");
  }
}

settings::Options Read() {
  LONG opened = ERROR_SUCCESS;
  settings::Options options = settings::ReadEditorOptions(&opened);
  // A key that cannot be opened still yields the defaults, so the listing goes on with a warning
  // instead of failing.
  if (opened != ERROR_SUCCESS) {
    std::cerr << "emberbox: the settings key cannot be opened (" << platform::RegistryErrorMessage(opened)
              << "); these are the defaults\n";
  }
  return options;
}

int Apply(const OptionsArguments& arguments) {
  // As an editor: what it shows, with the changes made to it. A stored count outside the slider's
  // range is written back as the slider shows it.
  settings::Options options = settings::ReadEditorOptions();
  // Without --passes the count is still rewritten as the slider shows it, so a stored count
  // outside 1 to 10 comes back as 1 or 10.
  options.shred_count = arguments.passes ? *arguments.passes : settings::SliderPosition(options.shred_count);
  // The value was checked to be on or off in any case, so anything that does not match "on" means
  // off.
  if (arguments.progress) options.show_indicator = IsOn(*arguments.progress);
  if (arguments.context_menu) options.insert_context = IsOn(*arguments.context_menu);
  if (arguments.send_to) options.insert_send_to = IsOn(*arguments.send_to);

  // Only the integrations named on the command line are switched: changing the pass count leaves the
  // context menu and the Send To shortcut as they are.
  settings::IntegrationSwitches switches = settings::IntegrationSwitches::System();
  // A null switch leaves that integration alone during the write; the switches still set follow
  // the new options.
  if (!arguments.context_menu) switches.file_menu_handler = nullptr;
  if (!arguments.send_to) switches.send_to_shortcut = nullptr;
  // COM is started just around the write and stopped again right after it.
  CoInitialize(nullptr);  // the switches work with COM objects
  std::string error;
  // All four options are written together. When a switch fails, the write stops there, and the
  // options after it stay unapplied, as the message below says.
  settings::EditorWriteResult result = settings::WriteEditorOptions(options, &error, switches);
  CoUninitialize();
  switch (result) {
    case settings::EditorWriteResult::kWritten: return kExitOk;
    case settings::EditorWriteResult::kKeyNotOpened:
      std::cerr << "emberbox: nothing was changed: " << error << "\n";
      return kExitFailure;
    case settings::EditorWriteResult::kSwitchFailed:
      std::cerr << "emberbox: " << error << "; the options after it were not applied\n";
      return kExitFailure;
  }
  // Reached only for a result outside the three cases above.
  return kExitFailure;
}

// The options window of the library, as the host suite opens it; then the options as it left them.
int ShowWindow(bool json) {
  ModuleExports module;
  std::string error;
  // The window belongs to the library, so the library's exports must load first.
  if (!LoadModule(&module, &error)) {
    std::cerr << "emberbox: " << error << "\n";
    return kExitFailure;
  }
  // Refreshes the recorded auto-empty state before the window reads it; the returned days are not
  // needed here.
  AutoEmptyDays();  // the window shows the record
  const int result = ShowOptionsWindow(module, &error);
  // 0 means no window could be shown. Otherwise 1 is OK, and any other result is reported as
  // cancelled.
  if (result == 0) {
    std::cerr << "emberbox: cannot open the options window: " << error << "\n"
              << "Change the options with --passes, --progress, --context-menu and --send-to instead.\n";
    return kExitFailure;
  }
  if (!json) std::cout << (result == 1 ? "The options window was closed with OK.\n" : "The options window was cancelled.\n");
  // The options are read again afterwards, because the window may have written them.
  Print(Read(), json);
  return kExitOk;
}

}  // namespace

void AddOptionsCommand(CLI::App& app, int& status) {
  auto* cmd = app.add_subcommand("options", "Show or change the bin's four options, and show whether it empties itself");
  // Shared ownership keeps the parsed values alive for the callback after this function returns.
  auto arguments = std::make_shared<OptionsArguments>();
  cmd->add_flag("--json", arguments->json, "Print the options as one JSON object");
  auto* window = cmd->add_flag("--window", arguments->window,
                               "Open the options window (needs a display) and print the options it leaves");
  // CLI::Range rejects a count outside the settings' minimum and maximum during parsing, before
  // the callback runs.
  cmd->add_option("--passes", arguments->passes, "Overwrite passes per file, 1 to 10")
      ->check(CLI::Range(settings::kMinPasses, settings::kMaxPasses))
      ->type_name("N");
  // One validator serves all three switches. ignore_case lets through "ON" or "Off", which IsOn
  // also matches in any case.
  auto on_off = CLI::IsMember({"on", "off"}, CLI::ignore_case);
  cmd->add_option("--progress", arguments->progress, "Show the progress window while shredding")
      ->check(on_off)
      ->type_name("on|off");
  cmd->add_option("--context-menu", arguments->context_menu,
                  "Put \"Send to Emberbox\" on the context menu of files and folders")
      ->check(on_off)
      ->type_name("on|off");
  cmd->add_option("--send-to", arguments->send_to, "Put Emberbox in the Send To menu")
      ->check(on_off)
      ->type_name("on|off");
  // The window writes the options itself, so giving it together with any change is a parse error.
  for (const char* change : {"--passes", "--progress", "--context-menu", "--send-to"}) window->excludes(change);
  cmd->footer(
      "Examples:\n"
      "  emberbox options                          show the options\n"
      "  emberbox options --passes 7 --progress on  change two, keep the others\n"
      "  emberbox options --window                 change them in the options window\n\n"
      "The options window is the one the host suite opens: OK and Apply write all four options and switch\n"
      "the context-menu entry and the Send To shortcut as its check boxes say.\n"
      "Changing any option works like Apply in the options page: all four are written. The context-menu\n"
      "entry and the Send To shortcut are switched only when --context-menu or --send-to is given. The\n"
      "shortcut points at the bin on the desktop: until the library is registered ('emberbox register')\n"
      "--send-to on stores the option and makes no shortcut.\n"
      "A pass count stored outside 1 to 10 is written back as 1 or 10 unless --passes is given. The\n"
      "options live in the registry\n"
      "under HKEY_CURRENT_USER\\SOFTWARE\\vantrel\\Tunewright\\Emberbox (see 'emberbox reg').\n"
      "AutoEmpty (AutoEmptyDays in --json, null when off) tells whether the bin empties itself every day\n"
      "of what has been in it longer than so many days; 'emberbox autoempty' changes it.");
  // `status` is captured by reference, so it must outlive parsing; the callback runs only after
  // parsing succeeds.
  cmd->callback([&status, arguments] {
    if (arguments->window) {
      status = ShowWindow(arguments->json);
      return;
    }
    if (arguments->changes()) {
      status = Apply(*arguments);
      // A failed change skips the listing, because its message has already been printed.
      if (status != kExitOk) return;
    }
    // After a change, the options are read back from storage, so the listing shows what was
    // actually stored.
    Print(Read(), arguments->json);
    status = kExitOk;
  });
}

}  // namespace emberbox::cli
