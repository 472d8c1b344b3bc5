#include "explorer/bin_actions.h"

#include <sys/stat.h>

#include <algorithm>

#include "cli/module.h"
#include "platform/com/com.h"
#include "platform/files/paths.h"
#include "platform/registry/registry.h"
#include "store/class_ids.h"

namespace emberbox::explorer {

namespace {

bool Loaded(cli::ModuleExports* module, std::string* error) {
  static cli::ModuleExports loaded;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (!cli::LoadModule(&loaded, &failure)) loaded = {};
  }
  *module = loaded;
  *error = failure;
  return loaded.ExtPreparateData != nullptr;
}

}  // namespace

bool SendToBin(const std::vector<std::string>& host_paths, std::vector<std::string>* errors) {
  std::vector<std::string> windows;
  for (const std::string& host : host_paths) {
    struct stat st {};
    std::string path, error;
    if (lstat(host.c_str(), &st) != 0) {
      errors->push_back(host + ": no such file or folder");
    } else if (!platform::HostToWindowsPath(host, &path, &error)) {
      errors->push_back(host + ": " + error);
    } else {
      windows.push_back(path);
    }
  }
  if (windows.empty()) return false;
  cli::ModuleExports module;
  std::string error;
  if (!Loaded(&module, &error)) {
    errors->push_back(error);
    return false;
  }
  // The library reads no further than count x 260 bytes: the buffer holds at least that much.
  std::string buffer;
  for (const std::string& path : windows) buffer += path + '\0';
  buffer += '\0';
  buffer.resize(std::max(buffer.size(), windows.size() * 260 + 1), '\0');
  module.ExtPreparateData(buffer.data(), static_cast<int>(windows.size()), 1);
  return true;
}

bool IsModuleRegistered() {
  return !platform::ReadStringValue(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kEmberboxFolderClsid + "\\InprocServer32")
              .empty();
}

std::string RegisterModuleOnFirstStart() {
  if (IsModuleRegistered()) return "";
  cli::ModuleExports module;
  std::string error;
  if (!Loaded(&module, &error)) return "Emberbox is not registered with the shell, and its library cannot be loaded:\n" + error;
  CoInitialize(nullptr);
  const HRESULT hr = module.DllRegisterServer();
  CoUninitialize();
  if (FAILED(hr)) {
    return "Emberbox could not be registered with the shell (" + platform::HresultMessage(hr) + ").";
  }
  return "Emberbox was registered with the shell: the bin is on the desktop, and \"Send to Emberbox\" is on the "
         "context menu of files and folders.\n\nLibrary: " + module.path;
}

}  // namespace emberbox::explorer
