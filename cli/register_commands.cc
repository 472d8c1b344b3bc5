// emberbox register and unregister: what a registration tool does with the library. It loads the
// library by name, calls its DllRegisterServer or DllUnregisterServer and says what the call answered.
#include <iostream>
#include <string>

#include "cli/command.h"
#include "cli/module.h"
#include "platform/com/com.h"

namespace emberbox::cli {

namespace {

// Loads the library first, so a missing library fails before anything is read from the registry or
// called. Returns kExitFailure when the load fails or the export's HRESULT is a failure, and
// kExitOk otherwise.
int Run(bool register_server) {
  ModuleExports module;
  std::string error;
  if (!LoadModule(&module, &error)) {
    std::cerr << "emberbox: " << error << "\n";
    return kExitFailure;
  }
  const char* name = register_server ? "DllRegisterServer" : "DllUnregisterServer";
  RegisteredModule before;
  // The earlier registration is read before the export runs, because DllRegisterServer rewrites
  // the same values; read afterwards, it would always name this library and the replacement notice
  // below could never be printed.
  const bool was_registered = FindRegisteredModule(&before);
  // The export runs with COM initialised on this thread. CoUninitialize comes before the result is
  // checked, so a failed call leaves COM uninitialised as well.
  CoInitialize(nullptr);
  const HRESULT hr = register_server ? module.DllRegisterServer() : module.DllUnregisterServer();
  CoUninitialize();
  // FAILED is true only for a negative HRESULT, so S_FALSE and other success codes count as
  // success here.
  if (FAILED(hr)) {
    std::cerr << "emberbox: " << name << " in " << module.path << " failed: " << platform::HresultMessage(hr)
              << "\n";
    return kExitFailure;
  }
  std::cout << name << " in " << module.path << " succeeded.\n";
  // A registration of another library is replaced: the one of a removed build tree or an older install.
  if (register_server && was_registered && before.host != module.path) {
    std::cout << "It replaces the registration of " << before.value
              << (before.host.empty() ? ", which no longer exists.\n" : ".\n");
  }
  return kExitOk;
}

}  // namespace

// Each callback writes the chosen command's exit code into `status`, which is captured by
// reference. The caller's int must therefore outlive the parse that runs the callbacks.
void AddRegisterCommands(CLI::App& app, int& status) {
  auto* add = app.add_subcommand("register", "Register the library with the shell: the bin on the desktop, "
                                             "its context-menu entry and its Send To shortcut");
  add->footer(
      "Example: emberbox register\n\n"
      "Writes the library's classes and type library into the registry (HKCR\\CLSID, HKCR\\TypeLib), puts\n"
      "the bin on the desktop (HKLM\\...\\Explorer\\Desktop\\Namespace) with its icons, installs \"Send to\n"
      "Emberbox\" on the context menu of files and folders and Emberbox.lnk in the Send To folder, whatever\n"
      "the options say, and brings the bin icon up to date. Registering again rewrites the same values,\n"
      "now naming this program's library: a registration of a library that was moved or removed (a build\n"
      "tree deleted, a package installed elsewhere) is repaired, and 'emberbox status' shows which is in use.\n"
      "Sending, listing, restoring and shredding from the command line need no registration.");
  // Both subcommands share Run; the flag chooses which export is called and which name is printed.
  add->callback([&status] { status = Run(true); });

  auto* remove = app.add_subcommand("unregister", "Take the library's registration away again");
  remove->footer(
      "Example: emberbox unregister\n\n"
      "Removes what register wrote: the class servers, the desktop entry, the context-menu entry, the Send\n"
      "To shortcut and the approved-extension values. The bin's own class key keeps its subkeys (icons,\n"
      "handlers); they do no harm and the next register rewrites them. Unregistering a library that is not\n"
      "registered fails.");
  remove->callback([&status] { status = Run(false); });
}

}  // namespace emberbox::cli
