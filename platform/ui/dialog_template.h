// Dialog templates of modules: a module declares each of its dialogs as a form layout (control.h),
// under a resource number, with EMBERBOX_DIALOG_RESOURCE; CreatePropertySheetPageA and the dialog
// functions find it by the module's handle and MAKEINTRESOURCEA(number). The controls a dialog
// procedure reaches by number carry it as ControlProperties::id.
//
// The layouts stay in the module's memory: a template is known while its module is loaded (the
// declaration takes it back when the module is unloaded). Thread-safe.
#pragma once

#include <string>

#include "platform/shell/module_resources.h"
#include "platform/ui/control.h"

namespace emberbox::platform::ui {

// Makes `layout` template `id` of the module whose file is `module_path` (a host path, as
// ModulePath gives it); a null layout takes the template back.
void RegisterDialogTemplate(const std::string& module_path, WORD id, const FormLayout* layout);

// The host path of the module that holds `address`; "" when it is none.
std::string ModulePathOf(const void* address);

// Template `name` (MAKEINTRESOURCEA(N)) of `module`; null when it has none.
const FormLayout* FindDialogTemplate(HINSTANCE module, LPCSTR name);

struct DialogTemplateDeclaration {
  DialogTemplateDeclaration(WORD id, const FormLayout& layout)
      : module(ModulePathOf(&layout)), id(id) {
    RegisterDialogTemplate(module, id, &layout);
  }
  ~DialogTemplateDeclaration() { RegisterDialogTemplate(module, id, nullptr); }
  std::string module;
  WORD id;
};

}  // namespace emberbox::platform::ui

// Declares `layout` (a FormLayout of static storage) dialog template `id` of the module being built.
#define EMBERBOX_DIALOG_RESOURCE(id, layout) \
  static const ::emberbox::platform::ui::DialogTemplateDeclaration emberbox_dialog_resource_##id{id, layout}
