#include "explorer/item_drag.h"

#include <QDropEvent>
#include <QList>
#include <QUrl>
#include <QWidget>
#include <utility>

#include "explorer/shell_hooks.h"

namespace emberbox::explorer {

QMimeData* DragDataOf(const Selection& selection) {
  QList<QUrl> urls;
  for (const ShellItem& item : selection) {
    if (!item.host_path.empty()) urls.append(QUrl::fromLocalFile(QString::fromStdString(item.host_path)));
  }
  if (urls.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  data->setUrls(urls);
  return data;
}

namespace {

// The URLs of the drag in progress, as read while it moved over a window. Under X11 the data of a drop
// is fetched once more from the source at the drop itself, and that fetch can come back empty (seen
// with sources driven through XTest); the drop then uses what the same drag carried a moment before.
struct DragMemory {
  const QMimeData* data = nullptr;
  QList<QUrl> urls;
};
DragMemory& Remembered() {
  static DragMemory memory;
  return memory;
}

}  // namespace

void DragOver(QDropEvent& event, const ShellItem* target) {
  if (event.mimeData() && event.mimeData()->hasUrls()) {
    const QList<QUrl> urls = event.mimeData()->urls();
    if (!urls.isEmpty()) Remembered() = {event.mimeData(), urls};
  }
  if (event.mimeData() && CurrentShellHooks().AcceptsDrop(target, *event.mimeData())) {
    // Offered as a copy: the bin moves the files itself, and no source is to delete anything after.
    event.setDropAction(Qt::CopyAction);
    event.accept();
  } else {
    event.ignore();
  }
}

void Dropped(QWidget& owner, QDropEvent& event, const ShellItem* target) {
  if (!event.mimeData()) return event.ignore();
  const QMimeData* data = event.mimeData();
  QMimeData remembered;
  DragMemory memory = std::exchange(Remembered(), {});
  if (data->urls().isEmpty() && memory.data == data && !memory.urls.isEmpty()) {
    remembered.setUrls(memory.urls);
    data = &remembered;
  }
  // The source keeps nothing to delete: the bin moved the files itself.
  if (CurrentShellHooks().Drop(owner, target, *data, owner.mapToGlobal(event.position().toPoint()))) {
    event.setDropAction(Qt::CopyAction);
    event.accept();
  } else {
    event.ignore();
  }
}

}  // namespace emberbox::explorer
