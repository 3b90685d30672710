#include "app/audio/dj-deck/views/DJTrackpadCaptureView.h"

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegion>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Orvanta {

namespace {

double steadyUptime() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The touching finger with the lowest identity, so the same finger stays
// primary while several rest on the pad.
std::optional<QPointF> primaryTouch(const std::vector<DJCaptureTouch>& touches) {
  const DJCaptureTouch* primary = nullptr;
  for (const auto& touch : touches) {
    if (touch.touching && (!primary || touch.identity < primary->identity)) primary = &touch;
  }
  if (!primary) return std::nullopt;
  return primary->normalizedPosition;
}

}  // namespace

DJTrackpadCaptureView::DJTrackpadCaptureView(QWidget* parent) : QWidget(parent), uptime(steadyUptime) {
  setObjectName(QStringLiteral("djTrackpadCapture"));
  setAccessibleName(tr("Virtual record"));
  setFocusPolicy(Qt::ClickFocus);
  // Motion without a button pressed scratches too.
  setMouseTracking(true);
  mouseScratchEnd_.setSingleShot(true);
  mouseScratchEnd_.setInterval(mouseScratchEndMs);
  connect(&mouseScratchEnd_, &QTimer::timeout, this, &DJTrackpadCaptureView::endScratchIfActive);
  // A quit while scratching gives the pointer back where it was.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &DJTrackpadCaptureView::releaseTrackpadCapture);
}

DJTrackpadCaptureView::~DJTrackpadCaptureView() {
  if (!isCapturing_) return;
  isCapturing_ = false;
  lastTouchPosition_.reset();
  endScratchIfActive();
  endCapture();
}

QPoint DJTrackpadCaptureView::holdPoint() const { return mapToGlobal(rect().center()); }

void DJTrackpadCaptureView::setCapturing(bool capturing, bool notify) {
  if (capturing == isCapturing_) return;
  isCapturing_ = capturing;
  lastTouchPosition_.reset();
  if (capturing) {
    window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
    cursorBeforeCapture_ = QCursor::pos();
    // The grab keeps motion coming past the record's edge, with no cursor
    // to show; the pointer is held at the centre so it never reaches one.
    if (isVisible()) grabMouse(QCursor(Qt::BlankCursor));
    QCursor::setPos(holdPoint());
  } else {
    endScratchIfActive();
    endCapture();
  }
  if (notify && surface_.onCaptureChanged) surface_.onCaptureChanged(capturing);
}

void DJTrackpadCaptureView::endCapture() {
  if (QWidget::mouseGrabber() == this) releaseMouse();
  if (cursorBeforeCapture_) QCursor::setPos(*std::exchange(cursorBeforeCapture_, std::nullopt));
}

void DJTrackpadCaptureView::releaseTrackpadCapture() {
  if (!isCapturing_) return;
  isCapturing_ = false;
  lastTouchPosition_.reset();
  endScratchIfActive();
  endCapture();
  if (surface_.onCaptureChanged) surface_.onCaptureChanged(false);
}

void DJTrackpadCaptureView::mousePressEvent(QMouseEvent* event) {
  setCapturing(!isCapturing_, true);
  event->accept();
}

void DJTrackpadCaptureView::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!isCapturing_) return;
  const QPoint hold = holdPoint();
  const QPoint delta = event->globalPosition().toPoint() - hold;
  // The warp back to the centre arrives as a motion of its own, of nothing.
  if (delta.isNull()) return;
  QCursor::setPos(hold);
  handlePointerMotion(delta.y());
}

void DJTrackpadCaptureView::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) return QWidget::keyPressEvent(event);
  releaseTrackpadCapture();
  event->accept();
}

void DJTrackpadCaptureView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only clicks on the disc reach the view.
  setMask(QRegion(rect(), QRegion::Ellipse));
}

void DJTrackpadCaptureView::touchesBegan(const std::vector<DJCaptureTouch>& touches) {
  if (!isCapturing_) return;
  const auto touch = primaryTouch(touches);
  if (!touch) return;
  lastTouchPosition_ = *touch;
  activeTouchUsesFader_ = touch->x() < faderZoneWidth;
  lastIndirectTouchTime_ = uptime();
}

void DJTrackpadCaptureView::touchesMoved(const std::vector<DJCaptureTouch>& touches) {
  if (!isCapturing_) return;
  const auto touch = primaryTouch(touches);
  if (!touch) return;
  if (lastTouchPosition_) {
    const double dy = touch->y() - lastTouchPosition_->y();
    if (activeTouchUsesFader_) {
      if (surface_.onFaderDelta) surface_.onFaderDelta(dy * touchFaderGain);
    } else if (std::abs(dy) >= touchDeadZone) {
      beginScratchIfNeeded();
      if (surface_.onScratchDelta) surface_.onScratchDelta(dy * touchScratchGain);
    }
  }
  lastTouchPosition_ = *touch;
  lastIndirectTouchTime_ = uptime();
}

void DJTrackpadCaptureView::touchesEnded() {
  lastTouchPosition_.reset();
  // A finger on the fader never ends a scratch.
  if (!activeTouchUsesFader_) endScratchIfActive();
  activeTouchUsesFader_ = false;
}

void DJTrackpadCaptureView::handlePointerMotion(double verticalDelta) {
  if (!isCapturing_) return;
  // A pad's fingers move the pointer too; the touch path wins.
  if (uptime() - lastIndirectTouchTime_ <= touchPrecedenceSeconds) return;
  if (std::abs(verticalDelta) < mouseThreshold) return;
  beginScratchIfNeeded();
  if (surface_.onScratchDelta) surface_.onScratchDelta(verticalDelta);
  mouseScratchEnd_.start();
}

void DJTrackpadCaptureView::beginScratchIfNeeded() {
  if (scratchIsActive_) return;
  mouseScratchEnd_.stop();
  scratchIsActive_ = true;
  if (surface_.onScratchBegan) surface_.onScratchBegan();
}

void DJTrackpadCaptureView::endScratchIfActive() {
  if (!scratchIsActive_) return;
  mouseScratchEnd_.stop();
  scratchIsActive_ = false;
  if (surface_.onScratchEnded) surface_.onScratchEnded();
}

}  // namespace Orvanta
