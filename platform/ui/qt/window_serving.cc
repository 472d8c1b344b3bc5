#include "platform/ui/qt/window_serving.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <set>

namespace emberbox::platform::ui::qt {

namespace {

// Adds a notifier for each listening socket not watched yet. The notifiers live as long as the
// application object.
void WatchListeners() {
  static std::set<int> watched;
  for (int fd : ListeningDescriptors()) {
    if (!watched.insert(fd).second) continue;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [fd] { ServeWaitingRequests(fd); });
  }
}

}  // namespace

bool ServeWindowsFromQt() { return ServeFromEventLoop(); }

HWND CreateQtWindow(std::string class_name, std::string title, WindowProcedure procedure) {
  HWND window = CreateTopLevelWindow(std::move(class_name), std::move(title), std::move(procedure));
  if (window) WatchListeners();
  return window;
}

}  // namespace emberbox::platform::ui::qt
