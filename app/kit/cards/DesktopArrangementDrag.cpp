/*
 * Keeps one process-wide record of the dragged entry and lets drop areas check against it.
 * beginArrangementDrag() fills the record, validateDrop() compares incoming data with it, and
 * performDrop() empties it. The drag loop object holds a separate running flag and signals when it
 * falls.
 */
#include "app/kit/cards/DesktopArrangementDrag.h"

#include <QCoreApplication>
#include <QPointer>

namespace Orvanta {

namespace {

struct DragRecord {
  std::optional<QString> entryID;
  // Becomes null when the data is deleted, so a finished drag's data can no longer match.
  QPointer<QMimeData> data;
};

DragRecord& record() {
  static DragRecord shared;
  return shared;
}

}  // namespace

const QString& desktopModuleDragType() {
  static const QString type = QStringLiteral("com.kestrelwood.desktop-module");
  return type;
}

std::optional<QString> draggedArrangementItemID() { return record().entryID; }

QMimeData* beginArrangementDrag(const QString& entryID) {
  auto* data = new QMimeData();
  data->setData(desktopModuleDragType(), entryID.toUtf8());
  record() = {entryID, data};
  return data;
}

bool isArrangementDragData(const QMimeData* data) {
  // Compares the object itself, not its content: equal bytes from another drag are refused. The
  // null test comes first because an expired record would equal a null pointer.
  return data && record().entryID && record().data == data && data->hasFormat(desktopModuleDragType());
}

DesktopArrangementDragLoop& DesktopArrangementDragLoop::shared() {
  // Parented to the application so that it goes with it.
  static QPointer<DesktopArrangementDragLoop> loop;
  if (!loop) loop = new DesktopArrangementDragLoop(QCoreApplication::instance());
  return *loop;
}

void DesktopArrangementDragLoop::setRunning(bool running) {
  if (running_ == running) return;
  running_ = running;
  if (!running) emit finished();
}

bool DesktopArrangementDropDelegate::validateDrop(const QMimeData* data) const { return isArrangementDragData(data); }

void DesktopArrangementDropDelegate::dropEntered(double locationY) const {
  if (update) update(arrangementDropPosition(locationY, height));
}

void DesktopArrangementDropDelegate::dropUpdated(double locationY) const { dropEntered(locationY); }

void DesktopArrangementDropDelegate::dropExited() const {
  if (update) update(std::nullopt);
}

bool DesktopArrangementDropDelegate::performDrop(double locationY) const {
  const auto dragged = record().entryID;
  // The entry is copied and the record emptied before perform runs, so draggedArrangementItemID()
  // already answers none inside it.
  record() = {};
  bool moved = false;
  if (dragged && perform) moved = perform(*dragged, arrangementDropPosition(locationY, height));
  if (update) update(std::nullopt);
  return moved;
}

}  // namespace Orvanta
