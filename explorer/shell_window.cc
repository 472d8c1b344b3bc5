/*
 * Makes the machine-wide window behind a desktop or browser widget. Its procedure answers at once
 * and queues raising, closing and refreshing on the owner's event loop. The owner, as the timer
 * context, drops any queued work if it is gone.
 */
#include "explorer/shell_window.h"

#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/ui/qt/window_serving.h"

namespace emberbox::explorer {

HWND CreateShellWindow(QObject& owner, const std::string& class_name, const std::string& title,
                       std::function<void()> refresh) {
  // The refresh runs after the message is answered: a sender waits for its answer, and the three
  // messages of one icon update give one listing.
  auto pending = std::make_shared<bool>(false);
  auto procedure = [&owner, refresh = std::move(refresh), pending](HWND, UINT message, WPARAM wparam, LPARAM) -> LRESULT {
    if (message == kBringToFrontMessage) {
      QTimer::singleShot(0, &owner, [&owner] {
        auto* widget = qobject_cast<QWidget*>(&owner);
        if (!widget) return;
        if (widget->isMinimized()) widget->showNormal();
        widget->show();
        widget->raise();
        widget->activateWindow();
      });
      // 1 is what OpenAlone takes as the window coming forward.
      return 1;
    }
    if (message == WM_CLOSE) {
      QTimer::singleShot(0, &owner, [&owner] {
        if (auto* widget = qobject_cast<QWidget*>(&owner)) widget->close();
      });
      return 0;
    }
    const bool wanted = (message == WM_COMMAND && (wparam == kRefreshDesktopCommand || wparam == kRefreshViewsCommand)) ||
                        message == WM_SETTINGCHANGE || message == platform::kShellChangeMessage;
    // Three wanted messages before the loop runs give one queued refresh. The flag is cleared
    // before refresh runs, so a change arriving during it queues another.
    if (wanted && !*pending) {
      *pending = true;
      QTimer::singleShot(0, &owner, [refresh, pending] {
        *pending = false;
        refresh();
      });
    }
    return 0;
  };
  HWND window = platform::ui::qt::CreateQtWindow(class_name, title, std::move(procedure));
  if (window) platform::ListenForShellChanges(window);
  return window;
}

}  // namespace emberbox::explorer
