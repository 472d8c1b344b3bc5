// The library's exports for the host program and for COM, and its start-up and unload work. No
// exception leaves an export.
#include "module/emberbox.h"

#include <vector>

#include "intake/send_to_bin.h"
#include "intake/transfer_data.h"
#include "store/class_ids.h"
#include "module/properties_command.h"
#include "module/register_extension.h"
#include "module/shell_classes.h"
#include "platform/com/com.h"
#include "platform/com/com_object.h"
#include "restore/bin_icon.h"
#include "restore/gw_drag_source.h"
#include "settings/properties_window.h"
#include "shred/shred_all.h"
#include "view/emberbox_view.h"

// Default visibility keeps these symbols visible to dlsym however the rest of the library is
// built.
#define EMBERBOX_EXPORT __attribute__((visibility("default")))

// The export reinterprets the host's packed five-byte struct as TShredOptions, so the sizes must
// agree; the check holds the size only, not the order of the fields.
static_assert(sizeof(EmberboxShredOptions) == sizeof(emberbox::shred::TShredOptions));

namespace {

using emberbox::platform::TComObjectFactory;
using emberbox::platform::ThreadingModel;

// The class factories, in the order they were made; they live as long as the module.
std::vector<TComObjectFactory*>* factories = nullptr;

// The class ids of class_ids.h, which are well formed.
CLSID ClassId(const char* registry_form) { return emberbox::platform::GuidFromString(registry_form).value_or(GUID_NULL); }

// Runs when the library is loaded, before a host or COM can call an export. The factories are made
// before anything else; OLE is initialised before the drag framework, and Unload undoes these two
// in the reverse order.
__attribute__((constructor)) void Load() {
  using namespace emberbox::module;
  // The folder's factory comes last, so that registration, which visits the newest first, puts the
  // bin on the desktop before its menus and property sheet.
  factories = new std::vector<TComObjectFactory*>{
      new TComObjectFactory(ClassId(emberbox::kEmberboxMenuClsid), "TEmberboxMenu", "vantrel Emberbox Context Menu",
                            ThreadingModel::kApartment, CreateEmberboxMenu),
      new TComObjectFactory(ClassId(emberbox::kShredFileMenuClsid), "TShredFileMenu",
                            "vantrel Emberbox Context Menu for Files", ThreadingModel::kApartment,
                            CreateShredFileMenu),
      new TComObjectFactory(ClassId(emberbox::kEmberboxPropClsid), "TEmberboxProp",
                            "vantrel Emberbox Properties Pages", ThreadingModel::kApartment, CreateEmberboxProp),
      new TNamespaceExtensionFactory(ClassId(emberbox::kEmberboxFolderClsid), "TEmberboxFolder", "Emberbox",
                                     ThreadingModel::kSingle, CreateEmberboxFolder),
  };
  emberbox::view::InstallShellView();
  emberbox::module::InstallPropertiesCommand();
  // The load-time registration the transfer header asks for, so the kept format ids are set before
  // any drop is read.
  emberbox::intake::RegisterTransferFormats();
  OleInitialize(nullptr);
  emberbox::restore::InitializeDragFramework();
}

__attribute__((destructor)) void Unload() {
  emberbox::restore::FinalizeDragFramework();
  OleUninitialize();
  // Factories go newest first, the reverse of how Load made them.
  for (auto it = factories->rbegin(); it != factories->rend(); ++it) delete *it;
  delete factories;
  factories = nullptr;
}

}  // namespace

extern "C" {

EMBERBOX_EXPORT unsigned char ExtPreparateData(const char* buffer, int count, int refresh_icon) {
  try {
    // Only the low byte counts: 0x100 reads as 0, so the icon is not refreshed. An exception gives
    // 0, the same as a buffer with no path.
    return emberbox::intake::ExtPreparateData(buffer, count, (refresh_icon & 0xFF) != 0) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

EMBERBOX_EXPORT unsigned char ShredAllItems(const EmberboxShredOptions* options) {
  try {
    // A null options pointer goes through as is; whatever happens, the host gets 1.
    emberbox::shred::ShredAllItems(reinterpret_cast<const emberbox::shred::TShredOptions*>(options));
  } catch (...) {
  }
  return 1;
}

EMBERBOX_EXPORT void UpdateIcon() {
  try {
    emberbox::restore::UpdateIcon();
  } catch (...) {
  }
}

EMBERBOX_EXPORT int32_t ShowEmberboxProps(void* window) {
  try {
    // The host's pointer is taken as an options window; an exception reports mrCancel, the result
    // of a cancelled window.
    return emberbox::settings::ShowEmberboxProps(static_cast<emberbox::settings::TFMProps*>(window));
  } catch (...) {
    return emberbox::platform::ui::mrCancel;
  }
}

EMBERBOX_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  return emberbox::platform::ComCall([&] { return emberbox::platform::ComServerGetClassObject(clsid, riid, object); });
}

// Not wrapped in ComCall, unlike the class lookup above.
EMBERBOX_EXPORT HRESULT DllCanUnloadNow() { return emberbox::platform::ComServerCanUnloadNow(); }

// One call covers every factory; the folder's factory also writes its own keys through its
// UpdateRegistry override.
EMBERBOX_EXPORT HRESULT DllRegisterServer() {
  return emberbox::platform::ComServerUpdateRegistry(emberbox::platform::Registration::kRegister);
}

EMBERBOX_EXPORT HRESULT DllUnregisterServer() {
  return emberbox::platform::ComServerUpdateRegistry(emberbox::platform::Registration::kUnregister);
}

}  // extern "C"
