// The library's exports for the host program, and its start-up and unload work. No exception leaves
// an export.
#include "module/emberbox.h"

#include "intake/send_to_bin.h"
#include "intake/transfer_data.h"
#include "platform/com.h"
#include "restore/bin_icon.h"
#include "shred/shred_all.h"

#define EMBERBOX_EXPORT __attribute__((visibility("default")))

static_assert(sizeof(EmberboxShredOptions) == sizeof(emberbox::shred::TShredOptions));

namespace {

__attribute__((constructor)) void Load() {
  OleInitialize(nullptr);
  emberbox::intake::RegisterTransferFormats();
}

__attribute__((destructor)) void Unload() { OleUninitialize(); }

}  // namespace

extern "C" {

EMBERBOX_EXPORT unsigned char ExtPreparateData(const char* buffer, int count, int refresh_icon) {
  try {
    return emberbox::intake::ExtPreparateData(buffer, count, (refresh_icon & 0xFF) != 0) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

EMBERBOX_EXPORT unsigned char ShredAllItems(const EmberboxShredOptions* options) {
  try {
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

}  // extern "C"
