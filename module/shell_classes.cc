/*
 * Factory functions for the module's four classes: each call builds one new object with new and
 * returns it as the platform's COM object base type, so no object is shared between calls.
 */
#include "module/shell_classes.h"

#include "intake/shred_file_menu.h"
#include "settings/options_page.h"
#include "shell/emberbox_folder.h"
#include "shell/emberbox_menu.h"

namespace emberbox::module {

platform::TComObject* CreateEmberboxFolder() { return new shell::TEmberboxFolder; }
platform::TComObject* CreateEmberboxMenu() { return new shell::TEmberboxMenu; }
platform::TComObject* CreateShredFileMenu() { return new intake::TShredFileMenu; }
platform::TComObject* CreateEmberboxProp() { return new settings::TEmberboxProp; }

}  // namespace emberbox::module
