// Dragging items out of the explorer's windows, and dropping onto them, in the form every Linux file
// manager speaks: text/uri-list of local files.
#pragma once

#include <QMimeData>
#include <QPoint>

#include "explorer/shell_item.h"

class QDropEvent;
class QWidget;

namespace emberbox::explorer {

// The data of a drag of `selection`: the file URLs of the items that are files on the host; null when
// none is.
QMimeData* DragDataOf(const Selection& selection);

// Handles a drag moving over or dropping on `target` (null: the background) through the shell hooks:
// accepts or ignores the event, and for a drop hands the data over.
void DragOver(QDropEvent& event, const ShellItem* target);
void Dropped(QWidget& owner, QDropEvent& event, const ShellItem* target);

}  // namespace emberbox::explorer
