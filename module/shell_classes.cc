#include "module/shell_classes.h"

#include "intake/shred_file_menu.h"
#include "platform/shell/shell_extension.h"
#include "shell/emberbox_folder.h"
#include "shell/emberbox_menu.h"

namespace emberbox::module {

namespace {

using platform::Implements;
using platform::TComObject;

// The property sheet page's bare shape: found, created and released, E_NOTIMPL from every method.
class TEmberboxProp : public Implements<TComObject, IShellExtInit, IShellPropSheetExt> {
 public:
  HRESULT Initialize(LPCITEMIDLIST, IDataObject*, HKEY) override { return E_NOTIMPL; }
  HRESULT AddPages(LPFNADDPROPSHEETPAGE, LPARAM) override { return E_NOTIMPL; }
  HRESULT ReplacePage(UINT, LPFNADDPROPSHEETPAGE, LPARAM) override { return E_NOTIMPL; }
};

}  // namespace

platform::TComObject* CreateEmberboxFolder() { return new shell::TEmberboxFolder; }
platform::TComObject* CreateEmberboxMenu() { return new shell::TEmberboxMenu; }
platform::TComObject* CreateShredFileMenu() { return new intake::TShredFileMenu; }
platform::TComObject* CreateEmberboxProp() { return new TEmberboxProp; }

}  // namespace emberbox::module
