#include "explorer/item_drag.h"

#include <QDropEvent>
#include <QList>
#include <QUrl>
#include <QWidget>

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

void DragOver(QDropEvent& event, const ShellItem* target) {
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
  // The source keeps nothing to delete: the bin moved the files itself.
  if (CurrentShellHooks().Drop(owner, target, *event.mimeData(), owner.mapToGlobal(event.position().toPoint()))) {
    event.setDropAction(Qt::CopyAction);
    event.accept();
  } else {
    event.ignore();
  }
}

}  // namespace emberbox::explorer
