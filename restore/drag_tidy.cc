#include "restore/drag_tidy.h"

#include <thread>

#include "platform/windows/windows.h"
#include "restore/bin_icon.h"
#include "restore/drag_staging.h"
#include "store/index_file.h"

namespace emberbox::restore {

void TidyAfterDragOut(std::chrono::milliseconds step, const std::function<void(std::chrono::milliseconds)>& wait) {
  if (HWND dialog = FindWindowA(kStandardDialogClass, nullptr)) {
    while (IsWindow(dialog)) {
      if (wait) {
        wait(step);
      } else {
        std::this_thread::sleep_for(step);
      }
    }
  }
  PutBackStagedItems();
  store::CompactIndexFiles();
  UpdateIcon();
}

}  // namespace emberbox::restore
