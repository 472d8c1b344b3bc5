/*
 * Registers and unregisters the bin folder as a desktop namespace extension, on top of what the
 * base class factory writes. UpdateRegistry runs the base registration first: on registering,
 * Register follows only when it succeeded; on unregistering, the base result is dropped and
 * Unregister's is returned. Register writes a fixed list of keys in order, then switches the file
 * menu and Send To shortcut on and updates the icon; Unregister removes the desktop key, switches
 * both off and deletes the four approval values. Whether the platform is NT is settled once, when
 * the factory is made.
 */
#include "module/register_extension.h"

#include <string>

#include "store/class_ids.h"
#include "platform/com/local_memory.h"
#include "platform/registry/registry.h"
#include "platform/registry/security.h"
#include "platform/shell/shell_desktop.h"
#include "platform/base/version.h"
#include "restore/bin_icon.h"
#include "settings/integration_switches.h"

namespace emberbox::module {

namespace {

using platform::CreateRegKey;

// The approved shell extensions, under HKEY_LOCAL_MACHINE: the NT platform keeps them apart.
constexpr char kApprovedNt[] = "SOFTWARE\\Microsoft\\WindowsNT\\CurrentVersion\\Shell Extensions\\Approved";
// Used whenever nt_platform_ is false.
constexpr char kApproved[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

// SFGAO_FOLDER | SFGAO_DROPTARGET | SFGAO_HASPROPSHEET, little-endian.
const std::string kFolderAttributes("\x40\x01\x00\x20", 4);

// Gives everyone full access to `key` under HKEY_CLASSES_ROOT: a descriptor with a null DACL.
bool OpenToEveryone(const std::string& key) {
  HKEY handle;
  if (RegOpenKeyA(HKEY_CLASSES_ROOT, key.c_str(), &handle) != ERROR_SUCCESS) return false;
  HLOCAL descriptor = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
  // The chain stops at the first call that fails; the descriptor is freed and the key closed
  // either way, and only a full chain gives true.
  const bool opened = descriptor && InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                      SetSecurityDescriptorDacl(descriptor, TRUE, nullptr, FALSE) &&
                      RegSetKeySecurity(handle, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
  LocalFree(descriptor);
  RegCloseKey(handle);
  return opened;
}

// False when the key cannot be opened or the value cannot be deleted.
bool DeleteApprovedValue(const char* approved, const char* name) {
  HKEY key;
  if (RegOpenKeyA(HKEY_LOCAL_MACHINE, approved, &key) != ERROR_SUCCESS) return false;
  const LSTATUS deleted = RegDeleteValueA(key, name);
  RegCloseKey(key);
  return deleted == ERROR_SUCCESS;
}

bool IsNtPlatform() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  // A failed version query counts as not NT.
  return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

}  // namespace

TNamespaceExtensionFactory::TNamespaceExtensionFactory(REFCLSID class_id, std::string class_name,
                                                       std::string description, platform::ThreadingModel model,
                                                       Creator creator)
    : TComObjectFactory(class_id, std::move(class_name), std::move(description), model, creator),
      nt_platform_(IsNtPlatform()) {}

std::string TNamespaceExtensionFactory::GetProgID() { return std::string(); }

HRESULT TNamespaceExtensionFactory::UpdateRegistry(platform::Registration registration) {
  return platform::ComCall([&] {
    if (registration == platform::Registration::kUnregister) {
      TComObjectFactory::UpdateRegistry(registration);
      return Unregister();
    }
    return SUCCEEDED(TComObjectFactory::UpdateRegistry(registration)) ? Register() : E_FAIL;
  });
}

HRESULT TNamespaceExtensionFactory::Register() {
  // The folder's class id in registry form names its CLSID key, its approval value and its desktop
  // entry.
  const std::string folder = platform::GuidToString(ClassID());
  const std::string class_key = "CLSID\\" + folder;
  // The server's short path is written as the in-process server and as the prefix of each icon
  // source, where ",-101" and ",-102" name the resources 101 and 102.
  const std::string server = platform::ShortPathName(platform::ComServerFileName());
  const char* approved = nt_platform_ ? kApprovedNt : kApproved;
  struct Value {
    HKEY root;
    std::string key, name, data;
    DWORD type = REG_SZ;
  };
  // Each step in its order; a key to open to everyone has no value name and the type REG_NONE.
  const Value steps[] = {
      {HKEY_LOCAL_MACHINE, approved, folder, "Emberbox"},
      {HKEY_LOCAL_MACHINE, approved, kEmberboxMenuClsid, "vantrel Emberbox Context Menu"},
      {HKEY_LOCAL_MACHINE, approved, kShredFileMenuClsid, "vantrel Emberbox Context Menu"},
      {HKEY_LOCAL_MACHINE, approved, kEmberboxPropClsid, "vantrel Emberbox Properties"},
      {HKEY_CLASSES_ROOT, class_key + "\\InprocServer32", "", server},
      {HKEY_CLASSES_ROOT, class_key + "\\InProcServer32\\", "ThreadingModel", "Apartment"},
      {HKEY_LOCAL_MACHINE, std::string(platform::kDesktopNamespaceKey) + "\\" + folder, "", "Emberbox"},
      {HKEY_CLASSES_ROOT, class_key + "\\ShellFolder\\", "Attributes", kFolderAttributes, REG_BINARY},
      {HKEY_CLASSES_ROOT, class_key + "\\DefaultIcon", "", server + ",-101"},
      {HKEY_CLASSES_ROOT, class_key + "\\DefaultIcon\\", "EMPTY", server + ",-101"},
      {HKEY_CLASSES_ROOT, class_key + "\\DefaultIcon\\", "FULL", server + ",-102"},
      {HKEY_CLASSES_ROOT, class_key + "\\DefaultIcon", "", "", REG_NONE},
      {HKEY_CLASSES_ROOT, class_key + "\\ShellEx\\ContextMenuHandlers\\" + kEmberboxMenuClsid, "", kEmberboxMenuClsid},
      {HKEY_CLASSES_ROOT, class_key + "\\ShellEx\\ContextMenuHandlers\\", "", "", REG_NONE},
      {HKEY_CLASSES_ROOT, class_key + "\\ShellEx\\PropertySheetHandlers\\" + kEmberboxPropClsid, "", kEmberboxPropClsid},
      {HKEY_CLASSES_ROOT, class_key + "\\ShellEx\\PropertySheetHandlers\\", "", "", REG_NONE},
      {HKEY_CLASSES_ROOT, class_key + "\\ShredNumber", "", "1"},
  };
  // Each REG_NONE step follows the steps that create its key, so the key exists when it is opened;
  // off NT these steps do nothing.
  for (const Value& step : steps) {
    if (step.type == REG_NONE) {
      if (nt_platform_ && !OpenToEveryone(step.key)) return E_FAIL;
    } else if (!CreateRegKey(step.root, step.key, step.name, step.data, step.type)) {
      // The first failing write ends registration; what earlier steps wrote stays.
      return E_FAIL;
    }
  }
  // The Send To shortcut is not tried when the menu entry could not be switched.
  if (!settings::SwitchFileMenuHandler(true, nullptr) || !settings::SwitchSendToShortcut(true, nullptr)) {
    return E_FAIL;
  }
  // The icon is updated only when every step succeeded.
  restore::UpdateIcon();
  return S_OK;
}

HRESULT TNamespaceExtensionFactory::Unregister() {
  const std::string folder = platform::GuidToString(ClassID());
  const std::string namespace_key = std::string(platform::kDesktopNamespaceKey) + "\\" + folder;
  // If the desktop key cannot be deleted nothing else is undone; the two switches' results are not
  // checked.
  if (RegDeleteKeyA(HKEY_LOCAL_MACHINE, namespace_key.c_str()) != ERROR_SUCCESS) return E_FAIL;
  settings::SwitchFileMenuHandler(false, nullptr);
  settings::SwitchSendToShortcut(false, nullptr);
  const char* approved = nt_platform_ ? kApprovedNt : kApproved;
  for (const char* name : {folder.c_str(), kEmberboxMenuClsid, kShredFileMenuClsid, kEmberboxPropClsid}) {
    // The first approval value that cannot be deleted ends with E_FAIL, leaving the later ones in
    // place.
    if (!DeleteApprovedValue(approved, name)) return E_FAIL;
  }
  restore::RefreshShellWindows(0);
  return S_OK;
}

}  // namespace emberbox::module
