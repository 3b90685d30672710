/*
 * Keeps a frameless desktop window whose frame is given in desktop points and converted by the
 * ScreenProvider, which is held by reference and must outlive the panel. Where no compositor runs,
 * the panel holds a picture of the backdrop in underlay_. Moves, resizes and changed() queue one
 * whole read, showing the panel reads at once, and changedIn() patches only the part that moved.
 * paintEvent just draws the stored picture, so a read that changes it has to ask for a repaint.
 */
#include "app/kit/desktop-panels/DesktopPanel.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <utility>

#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/kit/desktop-panels/DesktopUnderlay.h"
#include "app/kit/desktop-panels/DesktopWindowType.h"
#include "app/kit/desktop-panels/X11Atoms.h"

namespace Orvanta {

TopEdgeMovableDesktopPanel::TopEdgeMovableDesktopPanel(const ScreenProvider& screens, Input input, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::Tool |
                          (input == Input::ignoresMouse ? Qt::WindowTransparentForInput : Qt::WindowFlags())),
      screens_(screens) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Creates the native window, then gives it the desktop type before it is mapped.
  winId();
  markAsDesktopWindow(*this);
  // Key events reach the native window before Qt hands them to the focused widget, so a filter on
  // the panel itself would come too late for Escape.
  if (auto* native = windowHandle()) native->installEventFilter(this);
}

void TopEdgeMovableDesktopPanel::setPaintsUnderlay(bool paints) {
  // Without this return a repeated call would connect the signals twice, and each change would be
  // handled twice.
  if (paints == paintsUnderlay_) return;
  paintsUnderlay_ = paints;
  if (paints) {
    connect(&DesktopUnderlay::shared(), &DesktopUnderlay::changed, this, &TopEdgeMovableDesktopPanel::scheduleUnderlay);
    connect(&DesktopUnderlay::shared(), &DesktopUnderlay::changedIn, this,
            &TopEdgeMovableDesktopPanel::refreshUnderlayIn);
  } else {
    disconnect(&DesktopUnderlay::shared(), &DesktopUnderlay::changed, this, &TopEdgeMovableDesktopPanel::scheduleUnderlay);
    disconnect(&DesktopUnderlay::shared(), &DesktopUnderlay::changedIn, this,
               &TopEdgeMovableDesktopPanel::refreshUnderlayIn);
  }
  // After switching off, this read yields a null picture, which drops the one held and repaints
  // without it.
  refreshUnderlay();
}

QRectF TopEdgeMovableDesktopPanel::frame() const { return screens_.desktopFrame(geometry()); }

void TopEdgeMovableDesktopPanel::setFrame(const QRectF& frame) {
  const QRect rect = screens_.windowRect(frame);
  // The fixed size already resizes the panel, so the comparison below mostly decides whether it
  // still has to move.
  setFixedSize(rect.size());
  if (rect != geometry()) setGeometry(rect);
}

void TopEdgeMovableDesktopPanel::setFrameOrigin(QPointF origin) { setFrame(QRectF(origin, frame().size())); }

std::optional<DesktopScreen> TopEdgeMovableDesktopPanel::desktopScreen() const { return screens_.screen(frame()); }

void TopEdgeMovableDesktopPanel::moveByUser(QPointF desktopOrigin) {
  const QRectF proposed(desktopOrigin, frame().size());
  // The screen is looked up for the proposed frame, not the current one, so a drag can carry the
  // panel over to another screen.
  setFrame(constrainedDesktopPanelFrame(proposed, screens_.screen(proposed)));
}

void TopEdgeMovableDesktopPanel::orderFront() {
  if (!isVisible()) show();
  raise();
}

void TopEdgeMovableDesktopPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && escapeKeyAction) {
    escapeKeyAction();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TopEdgeMovableDesktopPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::KeyPress && escapeKeyAction &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    escapeKeyAction();
    // Taking the event here keeps keyPressEvent from running the action a second time for the same
    // key.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TopEdgeMovableDesktopPanel::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  scheduleUnderlay();
  emit didMove();
}

void TopEdgeMovableDesktopPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scheduleUnderlay();
}

void TopEdgeMovableDesktopPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Read now, so that the first frame already shows it.
  refreshUnderlay();
}

void TopEdgeMovableDesktopPanel::scheduleUnderlay() {
  // The flag is set last, so a hidden panel never leaves it set without a timer to clear it;
  // showEvent reads for that panel later. Ten moves in one turn queue one read.
  if (!paintsUnderlay_ || !isVisible() || std::exchange(underlayScheduled_, true)) return;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the read, so that a change arriving meanwhile can queue another.
    underlayScheduled_ = false;
    refreshUnderlay();
  });
}

void TopEdgeMovableDesktopPanel::refreshUnderlay() {
  QImage underlay;
  if (paintsUnderlay_ && isVisible() && !desktopIsComposited()) {
    underlay = DesktopUnderlay::shared().picture(QRect(mapToGlobal(QPoint(0, 0)), size()), devicePixelRatioF());
  }
  // With no picture before and none now there is nothing to repaint. A null read after a painted
  // one goes on, and so clears it.
  if (underlay.isNull() && underlay_.isNull()) return;
  underlay_ = std::move(underlay);
  update();
}

void TopEdgeMovableDesktopPanel::refreshUnderlayIn(const QRegion& globalArea) {
  // Only a painted picture takes the part: none means a compositor shows
  // the desktop; a whole read on its way takes it anyway.
  if (underlay_.isNull() || !isVisible() || underlayScheduled_) return;
  const QRect frame(mapToGlobal(QPoint(0, 0)), size());
  const QRegion inside = globalArea.intersected(frame);
  if (inside.isEmpty()) return;
  QPainter painter(&underlay_);
  // Source mode replaces the old pixels; the default mode would blend see-through ones over them.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& part : inside) {
    const QImage picture = DesktopUnderlay::shared().picture(part, underlay_.devicePixelRatio());
    // Global coordinates become the panel's own: with the panel at (100, 50), a part at (130, 70)
    // is drawn at (30, 20). A part that no registered window covers keeps its old pixels.
    if (!picture.isNull()) painter.drawImage(part.topLeft() - frame.topLeft(), picture);
  }
  painter.end();
  update(inside.translated(-frame.topLeft()));
}

void TopEdgeMovableDesktopPanel::paintEvent(QPaintEvent*) {
  if (underlay_.isNull()) return;
  // Clipped to the region being painted; the content paints over it.
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(0, 0), underlay_);
}

}  // namespace Orvanta
