// Follows the kernel's mount table while the explorer runs: each change (a disk mounted, a stick
// unplugged) runs the given function once, from the event loop. The table signals its changes to
// poll(2), so nothing is read while nothing changes.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace emberbox::explorer {

class MountWatcher : public QObject {
 public:
  MountWatcher(QObject* parent, std::function<void()> changed);
  ~MountWatcher() override;
  MountWatcher(const MountWatcher&) = delete;
  MountWatcher& operator=(const MountWatcher&) = delete;

  // True when the watcher hears of changes (the table could be opened).
  bool watching() const { return notifier_ != nullptr; }

 private:
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  std::function<void()> changed_;
};

}  // namespace emberbox::explorer
