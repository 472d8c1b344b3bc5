#include "explorer/mount_watcher.h"

#include <unistd.h>

#include <QSocketNotifier>

#include "platform/files/mount_table.h"

namespace emberbox::explorer {

MountWatcher::MountWatcher(QObject* parent, std::function<void()> changed)
    : QObject(parent), fd_(platform::OpenMountWatch()), changed_(std::move(changed)) {
  if (fd_ < 0) return;
  // The table's change is POLLPRI: the event loop's "exception" condition.
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
  // The kernel reports each change to one poll of the descriptor, the event loop's own.
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    if (changed_) changed_();
  });
}

MountWatcher::~MountWatcher() {
  delete notifier_;
  if (fd_ >= 0) close(fd_);
}

}  // namespace emberbox::explorer
