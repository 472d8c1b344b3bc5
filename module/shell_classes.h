// The module's four registered classes, as their factories make them: the bin's namespace folder
// (TEmberboxFolder), the bin icon's context menu (TEmberboxMenu), the context menu of files and folders
// (TShredFileMenu) and the bin icon's property sheet page (TEmberboxProp).
#pragma once

#include "platform/com/com_object.h"

namespace emberbox::module {

platform::TComObject* CreateEmberboxFolder();
platform::TComObject* CreateEmberboxMenu();
platform::TComObject* CreateShredFileMenu();
platform::TComObject* CreateEmberboxProp();

}  // namespace emberbox::module
