/*
 * Composes a picture of the desktop from the widgets registered as painting it, and tells
 * listeners when to ask for a new one. The widgets are held weakly and checked at each use, so
 * none has to sign off. Announcements gather until the event loop's next turn and leave as one
 * signal.
 */
#include "app/kit/desktop-panels/DesktopUnderlay.h"

#include <QPainter>
#include <QTimer>

#include <cmath>
#include <utility>

namespace Orvanta {

DesktopUnderlay& DesktopUnderlay::shared() {
  // Never freed: windows at exit still say they changed.
  static auto* underlay = new DesktopUnderlay;
  return *underlay;
}

void DesktopUnderlay::add(QWidget& window) {
  std::erase_if(windows_, [](const QPointer<QWidget>& known) { return known.isNull(); });
  for (const auto& known : windows_) {
    if (known == &window) return;
  }
  windows_.emplace_back(&window);
  announceChange();
}

void DesktopUnderlay::announceChange() {
  if (std::exchange(announcing_, true)) return;
  QTimer::singleShot(0, this, [this] {
    // Reset before the signal, so that a listener announcing a change gets a further turn.
    announcing_ = false;
    emit changed();
  });
}

void DesktopUnderlay::announceChangeIn(const QRect& globalArea) {
  if (globalArea.isEmpty()) return;
  // The gathered region doubles as the flag: while it holds anything, a timer is already on its
  // way.
  const bool first = changedArea_.isEmpty();
  changedArea_ += globalArea;
  if (!first) return;
  QTimer::singleShot(0, this, [this] { emit changedIn(std::exchange(changedArea_, QRegion())); });
}

QImage DesktopUnderlay::picture(const QRect& globalArea, qreal ratio) const {
  if (globalArea.isEmpty()) return {};
  QImage image;
  for (const auto& window : windows_) {
    if (!window || !window->isVisible()) continue;
    const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect covered = frame.intersected(globalArea);
    if (covered.isEmpty()) continue;
    if (image.isNull()) {
      // Rounded up so that a broken last pixel is still covered: 101 points at a ratio of 1.25
      // make 126.25, hence 127 pixels.
      image = QImage(static_cast<int>(std::ceil(globalArea.width() * ratio)),
                     static_cast<int>(std::ceil(globalArea.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(ratio);
      image.fill(Qt::black);
    }
    QPainter painter(&image);
    // Windows paint in the order they were added, a later one over an earlier one where they
    // overlap.
    window->render(&painter, covered.topLeft() - globalArea.topLeft(), QRegion(covered.translated(-frame.topLeft())),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
  }
  return image;
}

}  // namespace Orvanta
