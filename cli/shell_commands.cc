// emberbox shell: the shell's side of the library, headless. The command line does what a file manager
// does with the bin: it builds the context menu of a selection from the handlers the registry names,
// builds the bin icon's menu, runs a chosen entry, sends through the Send To link and drops on the
// bin's desktop icon. Everything goes through the registry, the loaded library and its COM objects.
#include <iostream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "cli/not_sent.h"
#include "cli/command.h"
#include "cli/terminal.h"
#include "platform/com/com.h"
#include "platform/files/paths.h"
#include "platform/shell/context_menus.h"
#include "platform/shell/desktop_drop.h"
#include "platform/shell/send_to.h"
#include "store/desktop_bin_item.h"

namespace emberbox::cli {

namespace {

// COM and OLE for the command's thread, as a shell thread has them; uninitialising frees the loaded
// library once its objects are gone.
class ShellThread {
 public:
  ShellThread() { OleInitialize(nullptr); }
  ~ShellThread() { OleUninitialize(); }
  ShellThread(const ShellThread&) = delete;
  ShellThread& operator=(const ShellThread&) = delete;
};

// The Windows paths of a selection of host paths; false, with each bad path told, when any cannot be
// selected: a selection is taken whole or not at all.
bool Selection(const std::vector<std::string>& hosts, std::vector<std::string>* windows) {
  bool ok = true;
  for (const std::string& host : hosts) {
    struct stat st {};
    std::string path, error;
    if (lstat(host.c_str(), &st) != 0) {
      std::cerr << "emberbox: " << host << ": no such file or folder\n";
      ok = false;
    } else if (!platform::HostToWindowsPath(host, &path, &error)) {
      std::cerr << "emberbox: " << host << ": " << error << "\n";
      ok = false;
    } else {
      windows->push_back(path);
    }
  }
  if (!ok) std::cerr << "Nothing was done.\n";
  return ok;
}

// Prints a menu as it would be shown: one entry a line, a submenu's entries indented below it.
void Print(HMENU menu, int depth) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    const std::string indent(depth * 4, ' ');
    if (GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR) {
      std::cout << indent << "----\n";
      continue;
    }
    char text[512] = "";
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    std::cout << indent << text << ((GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) ? " (unavailable)" : "")
              << "\n";
    if (HMENU sub = GetSubMenu(menu, i)) Print(sub, depth + 1);
  }
}

// The bin's item on the desktop; null, with the reason told, when the bin is not registered.
LPITEMIDLIST BinItem() {
  LPITEMIDLIST bin = store::FindBinItemID();
  if (!bin) std::cerr << "emberbox: the bin is not on the desktop; run 'emberbox register' first\n";
  return bin;
}

struct MenuArguments {
  std::vector<std::string> paths;
  bool bin = false;
  std::string choose;
  bool yes = false;
};

int Menu(const MenuArguments& a) {
  if (a.bin == !a.paths.empty()) {
    std::cerr << "emberbox: give either PATH... or --bin\n";
    return kExitUsage;
  }
  std::vector<std::string> windows;
  if (!a.bin && !Selection(a.paths, &windows)) return kExitFailure;
  UseTerminal(a.yes);
  ShellThread thread;
  std::unique_ptr<platform::ShellContextMenu> menu;
  std::string error;
  if (a.bin) {
    LPITEMIDLIST bin = BinItem();
    if (!bin) return kExitFailure;
    menu = platform::BuildDesktopItemContextMenu(bin, CMF_NORMAL, &error);
    ILFree(bin);
  } else {
    menu = platform::BuildFileContextMenu(windows, CMF_NORMAL, &error);
  }
  if (!menu) {
    std::cerr << "emberbox: " << error << "\n";
    return kExitFailure;
  }
  if (a.choose.empty()) {
    Print(menu->menu(), 0);
    if (GetMenuItemCount(menu->menu()) == 0) std::cerr << "The menu has no entries.\n";
    return kExitOk;
  }
  const UINT id = menu->FindCommand(a.choose);
  if (id == 0) {
    std::cerr << "emberbox: the menu has no entry '" << a.choose << "'\n";
    return kExitFailure;
  }
  const HRESULT hr = menu->Invoke(id);
  if (FAILED(hr)) {
    std::cerr << "emberbox: '" << a.choose << "' failed: " << platform::HresultMessage(hr) << "\n";
    return kExitFailure;
  }
  return kExitOk;
}

// What a drop's outcome means to the user; 0 when the target took it and every item left its place
// (a declined question, an item that could not be moved: "not sent", as emberbox send tells it).
int Told(const platform::DropOutcome& outcome, const std::vector<std::string>& hosts) {
  if (outcome.result == E_ABORT) {
    std::cerr << "emberbox: the bin takes no such drop\n";
    return kExitFailure;
  }
  if (FAILED(outcome.result)) {
    std::cerr << "emberbox: the drop failed: " << platform::HresultMessage(outcome.result) << "\n";
    return kExitFailure;
  }
  return TellNotSent(hosts) ? kExitOk : kExitFailure;
}

int SendTo(const std::vector<std::string>& paths, const std::string& link_name, bool yes) {
  std::vector<std::string> windows;
  if (!Selection(paths, &windows)) return kExitFailure;
  UseTerminal(yes);
  ShellThread thread;
  for (const platform::SendToLink& link : platform::SendToLinks()) {
    if (!platform::EqualsIgnoreCase(link.name, link_name)) continue;
    std::string error;
    const platform::DropOutcome outcome = platform::SendThroughLink(link.path, windows, &error);
    if (!error.empty() && outcome.result != E_ABORT && FAILED(outcome.result)) {
      std::cerr << "emberbox: " << error << "\n";
      return kExitFailure;
    }
    return Told(outcome, paths);
  }
  std::cerr << "emberbox: the Send To folder has no link '" << link_name
            << "' (the option --send-to of 'emberbox options' makes Emberbox's)\n";
  return kExitFailure;
}

int Drop(const std::vector<std::string>& paths, bool control, bool yes) {
  std::vector<std::string> windows;
  if (!Selection(paths, &windows)) return kExitFailure;
  UseTerminal(yes);
  ShellThread thread;
  LPITEMIDLIST bin = BinItem();
  if (!bin) return kExitFailure;
  const platform::DropOutcome outcome =
      platform::DropOnDesktopItem(bin, windows, MK_LBUTTON | (control ? MK_CONTROL : 0));
  ILFree(bin);
  return Told(outcome, paths);
}

}  // namespace

void AddShellCommands(CLI::App& app, int& status) {
  auto* shell = app.add_subcommand("shell", "Do what the file manager does: context menus, Send To, drops on the bin");
  shell->require_subcommand(1);
  shell->footer(
      "Example: emberbox shell menu ~/report.doc\n\n"
      "Each command works as the file manager would, through the registry and the library's COM objects:\n"
      "run 'emberbox register' first.");

  auto menu_args = std::make_shared<MenuArguments>();
  auto* menu = shell->add_subcommand("menu", "Print the context menu of files and folders, or of the bin icon");
  menu->add_option("PATH", menu_args->paths, "Files and folders selected, as host paths");
  menu->add_flag("--bin", menu_args->bin, "The bin icon's menu instead of a selection's");
  menu->add_option("--choose", menu_args->choose, "Run the entry of this text instead of printing the menu");
  menu->add_flag("-y,--yes", menu_args->yes, "Answer Yes to the questions the entry asks");
  menu->footer(
      "Example: emberbox shell menu ~/report.doc --choose \"Send to Emberbox\" --yes\n\n"
      "Builds the menu from the context-menu handlers registered for files (HKCR\\*) and folders\n"
      "(HKCR\\Folder), each asked for its entries, and the Send To submenu; with --bin, from the handlers of\n"
      "the bin's class (\"Emberize all\" while the bin lists something). One entry a line, submenus\n"
      "indented, separators as ----. --choose runs the first entry of that text (without its & marks).");
  menu->callback([&status, menu_args] { status = Menu(*menu_args); });

  auto send_paths = std::make_shared<std::vector<std::string>>();
  auto link = std::make_shared<std::string>("Emberbox");
  auto send_yes = std::make_shared<bool>(false);
  auto* send_to = shell->add_subcommand("sendto", "Send files and folders through a Send To link");
  send_to->add_option("PATH", *send_paths, "Files and folders, as host paths")->required();
  send_to->add_option("--link", *link, "The link's name in the Send To folder")->capture_default_str();
  send_to->add_flag("-y,--yes", *send_yes, "Answer Yes to the send question");
  send_to->footer(
      "Example: emberbox shell sendto ~/report.doc --yes\n\n"
      "Reads the link in the user's Send To folder, finds its target on the desktop and drops the items\n"
      "there: Emberbox.lnk points at the bin's icon, which sends them to the bin after its question.\n"
      "An item still in its place afterwards (the question answered No) is told as not sent; the exit\n"
      "status is then 1.");
  send_to->callback([&status, send_paths, link, send_yes] { status = SendTo(*send_paths, *link, *send_yes); });

  auto drop_paths = std::make_shared<std::vector<std::string>>();
  auto drop_yes = std::make_shared<bool>(false);
  auto control = std::make_shared<bool>(false);
  auto* drop = shell->add_subcommand("drop", "Drop files and folders on the bin's desktop icon");
  drop->add_option("PATH", *drop_paths, "Files and folders, as host paths")->required();
  drop->add_flag("--ctrl", *control, "Hold Ctrl while dropping (a copy request; the bin moves all the same)");
  drop->add_flag("-y,--yes", *drop_yes, "Answer Yes to the send question");
  drop->footer(
      "Example: emberbox shell drop ~/report.doc --yes\n\n"
      "Binds to the bin's desktop item, asks its folder for the drop target and drags the items over it\n"
      "and drops them, as a drag from a file manager window does. An item still in its place afterwards\n"
      "is told as not sent; the exit status is then 1.");
  drop->callback([&status, drop_paths, control, drop_yes] { status = Drop(*drop_paths, *control, *drop_yes); });
}

}  // namespace emberbox::cli
