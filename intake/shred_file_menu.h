// TShredFileMenu: the context-menu handler of files and folders, which adds "Send to Emberbox" to the
// shell's menu of a selection and, when it is chosen, asks the send question and sends the selection.
//
// The shell makes one object per menu through the class factory, initialises it with the selection
// (a data object offering a file list), asks it for its entry and calls it back when the entry is
// chosen. The selection is kept from Initialize to InvokeCommand and not looked at in between; what
// becomes of each path is decided by the send when the command runs. Used on one thread.
#pragma once

#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/shell/shell_extension.h"

namespace emberbox::intake {

inline constexpr char kSendToEmberboxText[] = "Send to Emberbox";

class TShredFileMenu : public platform::Implements<platform::TComObject, IContextMenu, IShellExtInit> {
 public:
  // Keeps the paths of the data object's file list (CF_HDROP), each whole, in order, drive roots
  // ("C:\", any path of 3 characters or fewer) left out. E_INVALIDARG without a data object; the data
  // object's own failure when it has no file list; E_FAIL when no usable path is left, and the shell
  // then leaves the entry out. folder and prog_id are not used.
  HRESULT Initialize(LPCITEMIDLIST folder, IDataObject* data, HKEY prog_id) override;
  // Inserts "Send to Emberbox" at `index` (by position) with command `first_command`, for every kind
  // of menu request; returns 1 (one command used), 0 when the menu took nothing.
  HRESULT QueryContextMenu(HMENU menu, UINT index, UINT first_command, UINT last_command, UINT flags) override;
  // Runs the entry (command offset 0): asks the send question about the kept paths and, on Yes,
  // prepares the bin folders and sends the paths as a list. S_OK whatever the answer; E_FAIL for a command named by a verb string,
  // E_INVALIDARG for another offset or no info.
  HRESULT InvokeCommand(LPCMINVOKECOMMANDINFO info) override;
  // E_NOTIMPL: the entry has no help text and no verb.
  HRESULT GetCommandString(std::uintptr_t command, UINT type, UINT* reserved, LPSTR name, UINT size) override;

  const std::vector<std::string>& SelectedPaths() const { return paths_; }

 private:
  std::vector<std::string> paths_;
};

}  // namespace emberbox::intake
