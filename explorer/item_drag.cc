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

// What a drop on `target` does: into a folder a move, or a copy with Ctrl held, as the source allows;
// the bin takes files by moving them itself, so to the source it is a copy.
Qt::DropAction ActionFor(const QDropEvent& event, const ShellItem* target) {
  if (!IsFolderTarget(target)) return Qt::CopyAction;
  const Qt::DropActions possible = event.possibleActions();
  const bool copy = event.modifiers() & Qt::ControlModifier;
  const Qt::DropAction wanted = copy ? Qt::CopyAction : Qt::MoveAction;
  const Qt::DropAction other = copy ? Qt::MoveAction : Qt::CopyAction;
  return possible & wanted ? wanted : possible & other ? other : Qt::IgnoreAction;
}

}  // namespace

void DragOver(QDropEvent& event, const ShellItem* target) {
  if (event.mimeData() && event.mimeData()->hasUrls()) {
    const QList<QUrl> urls = event.mimeData()->urls();
    if (!urls.isEmpty()) Remembered() = {event.mimeData(), urls};
  }
  const Qt::DropAction action = ActionFor(event, target);
  if (event.mimeData() && action != Qt::IgnoreAction && CurrentShellHooks().AcceptsDrop(target, *event.mimeData())) {
    event.setDropAction(action);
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
  // The source keeps nothing to delete: the bin or the folder's file operation moved the files itself.
  const Qt::DropAction action = ActionFor(event, target);
  if (action != Qt::IgnoreAction &&
      CurrentShellHooks().Drop(owner, target, *data, owner.mapToGlobal(event.position().toPoint()),
                               action == Qt::CopyAction && IsFolderTarget(target) ? DropMode::kCopy : DropMode::kMove)) {
    event.setDropAction(action);
    event.accept();
  } else {
    event.ignore();
  }
}

}  // namespace emberbox::explorer
