// Drags of DoDragDrop (platform/com/drag_drop.h) as real drags of the toolkit, for a process with a
// QApplication; the Qt backend installs it when it is made (and takes it out when it goes).
//
// The drag offers the data object's file list (CF_HDROP) as text/uri-list of the host's files, which
// every Linux file manager reads, and carries the data object itself for drop targets of this process
// (DraggedDataObject), which read its formats as a Windows drop target would. The drop source is asked
// as the toolkit allows: QueryContinueDrag with the left button held while the drag runs (an answer of
// DRAGDROP_S_CANCEL gives the drag up), GiveFeedback when the action under the pointer changes, and at
// the end QueryContinueDrag once more, with the button released after a drop, or with Esc when the drag
// was cancelled (Esc, or let go where nothing takes it). The toolkit handles Esc itself.
#pragma once

class QMimeData;
struct IDataObject;

namespace emberbox::platform::ui::qt {

void InstallQtDragBackend();
void RemoveQtDragBackend();

// The toolkit's data of a drag of `data`: its file list as text/uri-list, and the data object itself
// (held until the result is deleted).
QMimeData* MimeDataFor(IDataObject* data);

// The data object that a drag of this process carries in `data`, with a reference for the caller; null
// for data from elsewhere.
IDataObject* DraggedDataObject(const QMimeData& data);

}  // namespace emberbox::platform::ui::qt
