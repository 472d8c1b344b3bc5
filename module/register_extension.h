// The factory of the bin's namespace folder, TNamespaceExtensionFactory: a class factory whose
// registration puts the bin on the shell's desktop.
//
// Registering writes, after the runtime's two keys of the class (its description and its server),
// and in this order: the four classes as approved shell extensions, the server again in its short form
// with the threading model, the desktop namespace entry, the folder's attributes, its icons (EMPTY,
// FULL and the current one), the bin icon's context-menu and property-sheet handlers, the ShredNumber
// key; on the NT platform the icon key and the two handler keys are opened to everyone (a null DACL),
// so that whoever is logged on can switch the icon. Then it switches both shell integrations on
// (whatever the options say) and brings the icon up to date.
//
// Unregistering lets the runtime delete the class's server key and class key (the class key stays
// while it has subkeys), deletes the desktop namespace entry, switches both integrations off, deletes
// the four approved values and refreshes the shell's windows. A namespace entry that cannot be
// deleted (the server is not registered) ends it there, as does an approved value that cannot be.
//
// Every failure to write or delete ends the registration with E_FAIL; what was written stays.
#pragma once

#include "platform/com/com_object.h"

namespace emberbox::module {

class TNamespaceExtensionFactory : public platform::TComObjectFactory {
 public:
  // Reads the platform's id once: the NT platform has its own approved-extensions key and key security.
  TNamespaceExtensionFactory(REFCLSID class_id, std::string class_name, std::string description,
                             platform::ThreadingModel model, Creator creator);

  // No ProgID: none is ever registered for the folder.
  std::string GetProgID() override;
  HRESULT UpdateRegistry(platform::Registration registration) override;

 private:
  HRESULT Register();
  HRESULT Unregister();

  bool nt_platform_;
};

}  // namespace emberbox::module
