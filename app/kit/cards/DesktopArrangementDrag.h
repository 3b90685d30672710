#pragma once
// The drag of a module card while the stacks are rearranged: its data type,
// the one record of which entry is being dragged (shared by every column of
// every screen), and the drop target logic every arrangement drop area
// uses. Only this process's own drags are accepted: a drop must carry the
// very data that the card's drag made.
// Thread: main thread only.
#include <QMimeData>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "app/kit/cards/DesktopModuleDrop.h"

namespace Orvanta {

// "com.kestrelwood.desktop-module": the data is the entry identifier in UTF-8.
const QString& desktopModuleDragType();

// The entry being dragged; none once a drop was performed. A drag that ends
// outside every target leaves it set until the next drag starts.
std::optional<QString> draggedArrangementItemID();
// Records `entryID` as dragged (replacing any record) and makes the drag's
// data; the caller's QDrag owns it.
QMimeData* beginArrangementDrag(const QString& entryID);
// Whether `data` is the data of the recorded drag.
bool isArrangementDragData(const QMimeData* data);

// Tells the columns when a card's drag loop has ended, so that they rebuild
// their cards only then: the dragged card lives until its drag returns.
class DesktopArrangementDragLoop : public QObject {
  Q_OBJECT
 public:
  static DesktopArrangementDragLoop& shared();
  bool isRunning() const { return running_; }
  void setRunning(bool running);

 signals:
  void finished();

 private:
  using QObject::QObject;
  bool running_ = false;
};

// One drop area: `height` points high, `update` told the position under the
// pointer (none: the pointer left), `perform` applying a drop of the
// dragged entry at a position and answering whether it moved.
struct DesktopArrangementDropDelegate {
  double height = 0;
  std::function<void(std::optional<DesktopModuleDrop::Position>)> update;
  std::function<bool(const QString& dragged, DesktopModuleDrop::Position position)> perform;

  bool validateDrop(const QMimeData* data) const;
  void dropEntered(double locationY) const;
  void dropUpdated(double locationY) const;
  void dropExited() const;
  // Clears the record in every case.
  bool performDrop(double locationY) const;
};

}  // namespace Orvanta
