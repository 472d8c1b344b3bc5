// One item the explorer shows: a desktop item, a drive, a file or folder of a drive, or an item of the
// bin. What a window lists, and what it hands to the shell hooks (shell_hooks.h).
#pragma once

#include <string>
#include <vector>

namespace emberbox::explorer {

struct ShellItem {
  enum class Kind { kNamespaceClass, kMyComputer, kDrive, kFolder, kFile, kBinItem };
  Kind kind = Kind::kFile;
  std::string name;       // as a person sees it: the host's names
  std::string icon;       // an icon location ("module,-N") or an icon name of the system image list
  std::string path;       // a Windows path (drives, folders, files, bin items: where they lie now);
                          // a class id in registry form for namespace classes
  std::string host_path;  // where it lies on the host; "" for what is no file
  std::vector<std::string> details;  // the further columns of a browser's list, in their order
};

using Selection = std::vector<ShellItem>;

}  // namespace emberbox::explorer
