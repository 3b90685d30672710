/*
 * Paints a rounded progress track and runs an endless highlight over it only while it can be seen.
 * Show, hide, resize, window events, coverage changes and the motion setting all end in
 * updateGlint, which works out the answer afresh from current state, so repeated calls do no harm.
 * watchWindow keeps event filters on the present top-level window and its native handle, as either
 * can change. The animation paints nothing itself: its steps request a repaint, and paintEvent
 * reads the current position.
 */
#include "app/media-editor/readouts/VideoEditorExportProgressBar.h"

#include <QEvent>
#include <QLinearGradient>
#include <QWindow>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "app/kit/windows/WindowCoverage.h"
#include "app/platform/desktop/DesktopPictureSettings.h"

namespace Orvanta {

VideoEditorExportProgressBar::VideoEditorExportProgressBar(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setMinimumHeight(5);
  connect(&WindowCoverage::shared(), &WindowCoverage::changed, this, &VideoEditorExportProgressBar::updateGlint);
}

VideoEditorExportProgressBar::~VideoEditorExportProgressBar() = default;

void VideoEditorExportProgressBar::setProgress(double progress) {
  // Finiteness is tested first because clamping NaN returns NaN; positive infinity therefore shows
  // 0, not 1.
  const double safe = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
  if (safe == progress_) return;
  progress_ = safe;
  update();
}

void VideoEditorExportProgressBar::setTint(const QColor& tint) {
  if (tint == tint_) return;
  tint_ = tint;
  update();
}

void VideoEditorExportProgressBar::setReduceMotion(bool reduce) {
  reduceMotion_ = reduce;
  updateGlint();
}

bool VideoEditorExportProgressBar::glintRuns() const {
  return sweep_ && sweep_->state() == QAbstractAnimation::Running;
}

// A bar 200 wide gets a highlight of 80; below 30 the minimum of 12 applies.
double VideoEditorExportProgressBar::glintWidth() const { return std::max(0.4 * width(), 12.0); }

void VideoEditorExportProgressBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  reduceMotion_ = desktopInterfaceDisablesAnimations();
  // A switch during an export stops or starts the glint at once.
  if (!animationsWatch_ && watchReducesMotion)
    animationsWatch_ = watchReducesMotion([this](bool disables) { setReduceMotion(disables); });
  // The filters and handle are brought up to date before updateGlint decides, so later window
  // events reach this bar.
  watchWindow();
  updateGlint();
}

bool VideoEditorExportProgressBar::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::WinIdChange) watchWindow();
  return QWidget::event(event);
}

// Both pointers are QPointers, so a window destroyed meanwhile reads as null and no filter is
// removed from it. The handle can be null until the native window exists; the filter's Show and
// WinIdChange cases call this again to pick it up.
void VideoEditorExportProgressBar::watchWindow() {
  QWidget* window = this->window();
  if (window != window_) {
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_ && window_ != this) window_->installEventFilter(this);
  }
  QWindow* handle = window_ ? window_->windowHandle() : nullptr;
  if (handle != handle_) {
    if (handle_) handle_->removeEventFilter(this);
    handle_ = handle;
    if (handle_) handle_->installEventFilter(this);
  }
}

bool VideoEditorExportProgressBar::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    case QEvent::Hide:
    case QEvent::Show:
    case QEvent::WinIdChange:
      // These two events can bring a new native handle, which needs its filter before visibility
      // is judged.
      if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show) watchWindow();
      updateGlint();
      break;
    default:
      break;
  }
  // The events are only observed; the base class returns false, so the window still receives them.
  return QWidget::eventFilter(watched, event);
}

bool VideoEditorExportProgressBar::windowIsSeen() const {
  const QWidget* window = this->window();
  if (!window || !window->isVisible() || window->isMinimized()) return false;
  QWindow* handle = window->windowHandle();
  if (!handle || !handle->isExposed()) return false;
  return !WindowCoverage::shared().isCovered(handle);
}

void VideoEditorExportProgressBar::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  updateGlint();
}

void VideoEditorExportProgressBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateGlint();
}

void VideoEditorExportProgressBar::updateGlint() {
  const bool mayRun = windowIsSeen() && isVisible() && width() > 0 && height() > 0 && !reduceMotion_;
  if (!mayRun) {
    if (sweep_) sweep_->stop();
    // Repaints once more so that a highlight stopped midway does not stay on the bar.
    update();
    return;
  }
  // Made at the first run and kept for later ones; as a child of the bar it is deleted with it.
  if (!sweep_) {
    sweep_ = new QVariantAnimation(this);
    sweep_->setDuration(1600);
    sweep_->setLoopCount(-1);
    connect(sweep_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  }
  // Start and end the sweep outside the bar, so no half highlight sits at an edge.
  const double half = glintWidth() / 2;
  // For a width of 200 the centre travels from -40 to 240. A resize sets these ends anew while the
  // sweep keeps going.
  sweep_->setStartValue(-half);
  sweep_->setEndValue(width() + half);
  // Restarting a running sweep would throw the highlight back to the left on each resize or window
  // event.
  if (sweep_->state() != QAbstractAnimation::Running) sweep_->start();
}

void VideoEditorExportProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  QPainterPath capsule;
  capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
  // Both fills and the highlight are plain rectangles; this clip alone gives them the rounded
  // ends.
  painter.setClipPath(capsule);
  QColor track = tint_;
  track.setAlphaF(0.18f);
  painter.fillRect(bounds, track);
  painter.fillRect(QRectF(0, 0, bounds.width() * progress_, bounds.height()), tint_);
  // Also guards the pointer, since sweep_ is null until the highlight first runs.
  if (glintRuns()) {
    const double center = sweep_->currentValue().toDouble();
    const double half = glintWidth() / 2;
    // With the centre at 100 and a half width of 40, the gradient rises from clear at 60 to its
    // brightest at 100 and fades out by 140.
    QLinearGradient glint(center - half, 0, center + half, 0);
    glint.setColorAt(0, Qt::transparent);
    glint.setColorAt(0.5, QColor(255, 255, 255, 140));
    glint.setColorAt(1, Qt::transparent);
    painter.fillRect(QRectF(center - half, 0, 2 * half, bounds.height()), glint);
  }
}

}  // namespace Orvanta
