#include "restore/drag_tidy.h"

#include <thread>

#include "platform/windows/windows.h"
#include "restore/bin_icon.h"
#include "restore/drag_staging.h"
#include "store/index_file.h"

namespace emberbox::restore {

bool StandardDialogOpen() { return FindWindowA(kStandardDialogClass, nullptr) != nullptr; }

void TidyAfterDragOutNow() {
  PutBackStagedItems();
  store::CompactIndexFiles();
  UpdateIcon();
}

void TidyAfterDragOut(std::chrono::milliseconds step, const std::function<void(std::chrono::milliseconds)>& wait) {
  if (HWND dialog = FindWindowA(kStandardDialogClass, nullptr)) {
    // Bounded: a question left open for good must not hold the caller's thread for ever.
    for (int checks = 0; IsWindow(dialog) && checks < kMostDialogChecks; ++checks) {
      if (wait) {
        wait(step);
      } else {
        std::this_thread::sleep_for(step);
      }
    }
  }
  TidyAfterDragOutNow();
}

}  // namespace emberbox::restore
