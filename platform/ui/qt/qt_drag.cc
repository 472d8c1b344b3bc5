/*
 * Runs the platform's DoDragDrop drags as real Qt drags once installed as the drag backend.
 * MimeDataFor wraps a data object in a QMimeData subclass that holds a reference to it and lists
 * its CF_HDROP files as host file URLs, and DraggedDataObject gets that object back from a drop in
 * this process. QtDrag maps the allowed drop effects to Qt actions and asks the drop source once
 * before starting. While QDrag::exec runs its own loop, it polls the source every 50 ms and
 * forwards action changes to GiveFeedback, then reports the effect taken, limited to the allowed
 * ones.
 */
#include "platform/ui/qt/qt_drag.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "platform/com/drag_drop.h"
#include "platform/com/drop_files.h"
#include "platform/files/paths.h"

namespace emberbox::platform::ui::qt {

namespace {

// The toolkit's data of a drag, holding the data object it came from.
class DataObjectMimeData : public QMimeData {
 public:
  // The constructor takes a reference and the destructor gives it back, so the data object stays
  // alive as long as Qt keeps this mime data.
  explicit DataObjectMimeData(IDataObject* data) : data_(data) { data_->AddRef(); }
  ~DataObjectMimeData() override { data_->Release(); }
  IDataObject* data() const { return data_; }

 private:
  IDataObject* data_;
};

// The host files of the data object's file list.
QList<QUrl> FileUrls(IDataObject* data) {
  QList<QUrl> urls;
  FORMATETC list{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  // A data object without a file list gives an empty list, and the medium is released only after a
  // successful GetData.
  if (data->GetData(&list, &medium) != S_OK) return urls;
  for (const std::string& path : DropFileNames(medium.hGlobal)) {
    std::string host;
    // Paths that do not resolve to an existing host file are left out, so the URL list may be
    // shorter than the drop list.
    if (ResolveExistingPath(path, &host)) urls.append(QUrl::fromLocalFile(QString::fromStdString(host)));
  }
  ReleaseStgMedium(&medium);
  return urls;
}

DWORD EffectOf(Qt::DropAction action) {
  switch (action) {
    case Qt::CopyAction: return DROPEFFECT_COPY;
    case Qt::MoveAction: return DROPEFFECT_MOVE;
    case Qt::LinkAction: return DROPEFFECT_LINK;
    default: return DROPEFFECT_NONE;
  }
}

// The left button is always reported as held, since this is asked only while the drag runs; Shift
// and Ctrl come from Qt's current modifiers.
DWORD KeyState() {
  const Qt::KeyboardModifiers keys = QGuiApplication::keyboardModifiers();
  return MK_LBUTTON | (keys & Qt::ShiftModifier ? MK_SHIFT : 0) | (keys & Qt::ControlModifier ? MK_CONTROL : 0);
}

HRESULT QtDrag(IDataObject* data, IDropSource* source, DWORD ok_effects, DWORD* effect) {
  *effect = DROPEFFECT_NONE;
  // QDrag needs a widget application; with only a core application, or none, the drag is cancelled
  // at once.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return DRAGDROP_S_CANCEL;
  Qt::DropActions actions;
  if (ok_effects & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
  if (ok_effects & DROPEFFECT_COPY) actions |= Qt::CopyAction;
  if (ok_effects & DROPEFFECT_LINK) actions |= Qt::LinkAction;
  // None of move, copy or link is allowed, so there is nothing to drag.
  if (!actions) return DRAGDROP_S_CANCEL;
  // Any first answer other than S_OK ends the drag before Qt starts one, and that answer is
  // returned.
  if (const HRESULT first = source->QueryContinueDrag(FALSE, KeyState()); first != S_OK) {
    return first == DRAGDROP_S_DROP ? DRAGDROP_S_DROP : first;  // nothing was over a target yet
  }
  // A QPointer, because exec runs events that may delete the drag; it is checked before
  // deleteLater.
  QPointer<QDrag> drag = new QDrag(QCoreApplication::instance());
  drag->setMimeData(MimeDataFor(data));
  QObject::connect(drag.data(), &QDrag::actionChanged, [source](Qt::DropAction action) {
    source->GiveFeedback(EffectOf(action));
  });
  // The source may give the drag up while it runs.
  QTimer ask;
  ask.setInterval(50);
  bool given_up = false;
  QObject::connect(&ask, &QTimer::timeout, [&] {
    // Only DRAGDROP_S_CANCEL stops the drag from here; any other answer is ignored and the drop is
    // left to the toolkit.
    if (source->QueryContinueDrag(FALSE, KeyState()) == DRAGDROP_S_CANCEL) {
      given_up = true;
      QDrag::cancel();
    }
  });
  ask.start();
  // The default action prefers move, then copy, then link among those allowed: ok_effects of
  // COPY|LINK starts the drag as Copy.
  const Qt::DropAction done =
      drag->exec(actions, actions & Qt::MoveAction ? Qt::MoveAction : actions & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
  ask.stop();
  if (drag) drag->deleteLater();
  // Masking drops any action the source did not allow: Qt::MoveAction with ok_effects of
  // DROPEFFECT_COPY gives DROPEFFECT_NONE and so a cancel.
  const DWORD taken = EffectOf(done) & ok_effects;
  if (given_up || taken == DROPEFFECT_NONE) {
    // A source that gave the drag up itself is not asked again; otherwise it learns of the cancel
    // as Esc pressed (TRUE).
    if (!given_up) source->QueryContinueDrag(TRUE, 0);
    return DRAGDROP_S_CANCEL;
  }
  // Dropped: the source learns it as the release of the button; the target has taken the data.
  source->QueryContinueDrag(FALSE, 0);
  *effect = taken;
  return DRAGDROP_S_DROP;
}

}  // namespace

QMimeData* MimeDataFor(IDataObject* data) {
  auto* mime = new DataObjectMimeData(data);
  mime->setUrls(FileUrls(data));
  return mime;
}

void InstallQtDragBackend() { SetDragBackend(QtDrag); }

void RemoveQtDragBackend() { SetDragBackend({}); }

// dynamic_cast tells mime data made by MimeDataFor apart from data of other origins; the extra
// AddRef is the caller's to release.
IDataObject* DraggedDataObject(const QMimeData& data) {
  const auto* ours = dynamic_cast<const DataObjectMimeData*>(&data);
  if (!ours) return nullptr;
  ours->data()->AddRef();
  return ours->data();
}

}  // namespace emberbox::platform::ui::qt
