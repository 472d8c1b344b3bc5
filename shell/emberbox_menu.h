// TEmberboxMenu: the context-menu handler of the bin's desktop icon. While the bin lists something it
// adds a separator and "Emberize all", which shreds everything in the bin after the shred run's own
// question; while the bin is empty it adds nothing.
//
// One object per menu request; it keeps nothing between calls. Used on the shell's thread; the shred
// run started by the entry runs to its end before InvokeCommand returns.
#pragma once

#include "platform/com/com_object.h"
#include "platform/shell/shell_extension.h"

namespace emberbox::shell {

inline constexpr char kEmberizeAllText[] = "Emberize all";

class TEmberboxMenu : public platform::Implements<platform::TComObject, IContextMenu, IShellExtInit> {
 public:
  // S_OK when a data object is given (nothing of it is kept), E_INVALIDARG otherwise.
  HRESULT Initialize(LPCITEMIDLIST folder, IDataObject* data, HKEY prog_id) override;
  // When the bin is not empty (an index file holds something), inserts a separator at `index`
  // (command first_command) and "Emberize all" after it (first_command + 1) and returns 2; else adds
  // nothing and returns 0. The kind of request is not looked at.
  HRESULT QueryContextMenu(HMENU menu, UINT index, UINT first_command, UINT last_command, UINT flags) override;
  // Command offset 1 runs the whole-bin shred with the settings' options; any other offset, and a
  // command named by a verb string, does nothing. S_OK (E_INVALIDARG without info).
  HRESULT InvokeCommand(LPCMINVOKECOMMANDINFO info) override;
  // E_NOTIMPL: no help text, no verb.
  HRESULT GetCommandString(std::uintptr_t command, UINT type, UINT* reserved, LPSTR name, UINT size) override;
};

}  // namespace emberbox::shell
