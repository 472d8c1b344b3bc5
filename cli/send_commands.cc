// emberbox send, icon and status: the host's side of the library's exports, and the bin's state.
#include <sys/stat.h>

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/assurance_json.h"
#include "cli/command.h"
#include "cli/module.h"
#include "store/class_ids.h"
#include "platform/files/paths.h"
#include "platform/registry/registry.h"
#include "restore/bin_icon.h"
#include "view/bin_rows.h"
#include "cli/terminal.h"

namespace emberbox::cli {

namespace {

bool HostExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

int Send(const std::vector<std::string>& hosts, bool yes) {
  // A path that cannot be sent is told, with why, and the others are sent all the same, as rm does.
  std::vector<std::string> windows, sent;
  int status = kExitOk;
  for (const std::string& host : hosts) {
    std::string path, error;
    if (!HostExists(host)) {
      std::cerr << "emberbox: " << host << ": no such file or folder\n";
      status = kExitFailure;
    } else if (!platform::HostToWindowsPath(host, &path, &error)) {
      std::cerr << "emberbox: " << host << ": " << error << "\n";
      status = kExitFailure;
    } else {
      windows.push_back(path);
      sent.push_back(host);
    }
  }
  if (windows.empty()) {
    std::cerr << "Nothing was sent.\n";
    return status;
  }
  ModuleExports module;
  std::string error;
  if (!LoadModule(&module, &error)) {
    std::cerr << "emberbox: " << error << "\n";
    return kExitFailure;
  }
  // The library reads no further than count x 260 bytes: the buffer holds at least that much.
  std::string buffer;
  for (const std::string& path : windows) buffer += path + '\0';
  buffer += '\0';
  buffer.resize(std::max(buffer.size(), windows.size() * 260 + 1), '\0');
  UseTerminal(yes);
  module.ExtPreparateData(buffer.data(), static_cast<int>(windows.size()), 1);
  for (const std::string& host : sent) {
    if (HostExists(host)) {
      std::cerr << "not sent: " << host << "\n";
      status = kExitFailure;
    }
  }
  return status;
}

// The icon the registry shows for the bin: the DefaultIcon key's default value; "" when unregistered.
std::string RegisteredIcon() {
  return platform::ReadStringValue(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kEmberboxFolderClsid + "\\DefaultIcon");
}

}  // namespace

void AddSendCommands(CLI::App& app, int& status) {
  auto* send = app.add_subcommand("send", "Send files and folders to the bin");
  auto paths = std::make_shared<std::vector<std::string>>();
  auto yes = std::make_shared<bool>(false);
  send->add_option("PATH", *paths, "Files and folders, as host paths")->required();
  send->add_flag("-y,--yes", *yes, "Answer Yes to the question about items on drives without a bin");
  send->footer(
      "Example: emberbox send ~/old-report.doc ~/Drafts\n\n"
      "Items on fixed drives move into their drive's bin folder (never copied) and can be restored;\n"
      "items on removable, CD-ROM, network or RAM drives have no bin and are shredded in place, after a\n"
      "question. A link is sent as itself, never its target. A path that cannot be sent (missing,\n"
      "outside every drive) is told on stderr and the others are sent all the same; the exit status\n"
      "is then 1.");
  send->callback([&status, paths, yes] { status = Send(*paths, *yes); });

  auto* icon = app.add_subcommand("icon", "Bring the bin icon up to date with the bin");
  icon->footer("Example: emberbox icon");
  icon->callback([&status] {
    ModuleExports module;
    std::string error;
    if (!LoadModule(&module, &error)) {
      std::cerr << "emberbox: " << error << "\n";
      status = kExitFailure;
      return;
    }
    module.UpdateIcon();
    status = kExitOk;
  });

  auto* state = app.add_subcommand("status", "Say whether the bin is empty or full");
  auto json = std::make_shared<bool>(false);
  state->add_flag("--json", *json, "Print one JSON object: empty, items, icon, drives (what shredding guarantees on each)");
  state->footer("Example: emberbox status");
  state->callback([&status, json] {
    size_t items = view::CountBinRows();
    bool empty = restore::IsBinEmpty();
    std::string icon = RegisteredIcon();
    if (*json) {
      platform::ShredAssessor assessor;
      nlohmann::ordered_json out = {{"empty", empty}, {"items", items}, {"icon", icon.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(icon)},
                                    {"drives", DrivesAssuranceJson(assessor)}};
      std::cout << out.dump() << "\n";
    } else {
      std::cout << "The bin is " << (empty ? "empty" : "full") << ": " << items << " item(s) listed.\n"
                << "Icon: " << (icon.empty() ? "(the bin is not registered with the shell)" : icon) << "\n";
    }
    status = kExitOk;
  });
}

}  // namespace emberbox::cli
