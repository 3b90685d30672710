/*
 * Draws a thin track with its played part and a knob, and turns presses, drags, arrow keys and
 * accessibility actions into seek requests. The bar does not change its own time: input calls
 * onSeek with seconds, and the knob moves only when setCurrentTime is called. onEditingChanged
 * brackets a drag, with true before its first seek and false at its end, even if the bar is hidden
 * midway. Painting, the spoken value and the repainted band all rest on progressFraction.
 */
#include "app/media-editor/workbench/VideoEditorProgressBar.h"

#include <QLocale>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>


namespace Orvanta {

namespace {

constexpr double trackHeight = 3;
constexpr double knobDiameter = 10;

// Presents the bar as a slider whose value is text. The value is read from the bar at each query,
// so nothing here has to be kept in step.
class ProgressBarAccessible final : public QAccessibleWidget {
 public:
  explicit ProgressBarAccessible(VideoEditorProgressBar* bar) : QAccessibleWidget(bar, QAccessible::Slider) {}
  QString text(QAccessible::Text kind) const override {
    auto* bar = static_cast<VideoEditorProgressBar*>(widget());
    if (kind == QAccessible::Value) return bar->valueText();
    if (kind == QAccessible::Name) return VideoEditorProgressBar::tr("Video timeline position");
    return QAccessibleWidget::text(kind);
  }
  // One element: the bar's parts are not offered.
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QStringList actionNames() const override {
    return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
  }
  void doAction(const QString& actionName) override {
    auto* bar = static_cast<VideoEditorProgressBar*>(widget());
    if (actionName == increaseAction()) return bar->increment();
    if (actionName == decreaseAction()) return bar->decrement();
    QAccessibleWidget::doAction(actionName);
  }
};

QAccessibleInterface* progressBarAccessible(const QString& className, QObject* object) {
  // Qt offers this factory other classes as well; null leaves those to the other factories.
  if (className != QLatin1String(VideoEditorProgressBar::staticMetaObject.className())) return nullptr;
  auto* bar = qobject_cast<VideoEditorProgressBar*>(object);
  return bar ? new ProgressBarAccessible(bar) : nullptr;
}

}  // namespace

VideoEditorProgressBar::VideoEditorProgressBar(QWidget* parent) : QWidget(parent) {
  // A static local is initialised once, so the factory is installed once however many bars are
  // made.
  static const bool installed = [] {
    QAccessible::installFactory(progressBarAccessible);
    return true;
  }();
  (void)installed;
  setAccessibleName(tr("Video timeline position"));
  // Tab reaches the bar for its arrow keys, while a click leaves the focus where it was.
  setFocusPolicy(Qt::TabFocus);
  setFixedHeight(barHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

VideoEditorProgressBar::~VideoEditorProgressBar() = default;

// 30 of 120 seconds gives 0.25 and 130 of 120 gives 1. The negated test also catches a NaN
// duration, and a NaN time is caught before std::clamp, which would pass it on.
double VideoEditorProgressBar::progressFraction(double currentTime, double duration) {
  if (!(duration > 0) || !std::isfinite(duration)) return 0;
  const double fraction = currentTime / duration;
  if (std::isnan(fraction)) return 0;
  return std::clamp(fraction, 0.0, 1.0);
}

QString VideoEditorProgressBar::valueText() const {
  // Truncated, not rounded, so 99.9 percent reads as 99 and 100 appears only at the end.
  const int percent = static_cast<int>(std::trunc(progressFraction(currentTime_, duration_) * 100));
  return tr("%1 percent").arg(QLocale().toString(percent));
}

void VideoEditorProgressBar::setCurrentTime(double seconds) {
  if (seconds == currentTime_) return;
  const double before = progressFraction(currentTime_, duration_);
  currentTime_ = seconds;
  valueMayHaveChanged(before);
}

void VideoEditorProgressBar::setDuration(double seconds) {
  if (seconds == duration_) return;
  const double before = progressFraction(currentTime_, duration_);
  const bool faded = !(duration_ > 0);
  duration_ = seconds;
  // Gaining or losing a duration changes the opacity of the whole bar, even when the fraction
  // stays the same, as when 0 becomes 60 at time 0. The narrow update below would miss that.
  if (faded != !(duration_ > 0)) update();
  valueMayHaveChanged(before);
}

void VideoEditorProgressBar::valueMayHaveChanged(double previousFraction) {
  const double now = progressFraction(currentTime_, duration_);
  if (now == previousFraction) return;
  // Only the band between the old and the new knob is drawn again.
  const double w = width();
  // The margin of a whole knob diameter covers the knob at both places. On a bar 200 wide, going
  // from 0.25 to 0.5 repaints from 40 to just past 110.
  const double left = std::min(previousFraction, now) * w - knobDiameter, right = std::max(previousFraction, now) * w + knobDiameter;
  update(QRect(static_cast<int>(std::floor(left)), 0, static_cast<int>(std::ceil(right - left)) + 1, height()));
  // Accessibility clients hear of whole percents only, so steady playback does not flood them:
  // 0.251 to 0.259 is silent, 0.259 to 0.262 is reported.
  if (std::trunc(previousFraction * 100) != std::trunc(now * 100)) {
    QAccessibleValueChangeEvent changed(this, valueText());
    QAccessible::updateAccessibility(&changed);
  }
}

void VideoEditorProgressBar::setInk(QColor ink) {
  if (ink == ink_) return;
  ink_ = ink;
  update();
}

void VideoEditorProgressBar::setAccent(QColor accent) {
  if (accent == accent_) return;
  accent_ = accent;
  update();
}

void VideoEditorProgressBar::increment() { stepBy(1); }
void VideoEditorProgressBar::decrement() { stepBy(-1); }

// Asks for a time within 0 and the duration: one second on from 59.5 of 60 gives 60. Without a
// usable duration the request is for 0.
void VideoEditorProgressBar::stepBy(double seconds) {
  const double end = duration_ > 0 && std::isfinite(duration_) ? duration_ : 0;
  const double target = currentTime_ + seconds;
  if (onSeek) onSeek(std::isfinite(target) ? std::clamp(target, 0.0, end) : 0.0);
}

QSize VideoEditorProgressBar::sizeHint() const { return {160, barHeight}; }
QSize VideoEditorProgressBar::minimumSizeHint() const { return {20, barHeight}; }

// With width 200 and duration 80, x = 50 seeks to 20 seconds; x beyond either edge seeks to the
// start or the end.
void VideoEditorProgressBar::dragChanged(double x) {
  const double w = width();
  // With no duration no drag starts, and dragEnded then has nothing to report.
  if (!(w > 0) || !(duration_ > 0)) return;
  if (!isDragging_) {
    isDragging_ = true;
    if (onEditingChanged) onEditingChanged(true);
  }
  if (onSeek) onSeek(duration_ * std::clamp(x / w, 0.0, 1.0));
}

void VideoEditorProgressBar::dragEnded(double x) {
  if (!isDragging_) return;
  const double w = width();
  // The last seek goes out before the owner hears that editing is over.
  if (w > 0 && onSeek) onSeek(std::clamp(x / w, 0.0, 1.0) * duration_);
  isDragging_ = false;
  if (onEditingChanged) onEditingChanged(false);
}

// Ends a drag without a final seek. It does no harm when none is under way, as on each hide.
void VideoEditorProgressBar::stopDragging() {
  pressed_ = false;
  if (!std::exchange(isDragging_, false)) return;
  if (onEditingChanged) onEditingChanged(false);
}

void VideoEditorProgressBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  dragChanged(event->position().x());
}

void VideoEditorProgressBar::mouseMoveEvent(QMouseEvent* event) {
  // pressed_ is separate from isDragging_: a press on a bar without a duration starts no drag, but
  // a later move can once a duration has arrived.
  if (!pressed_) return QWidget::mouseMoveEvent(event);
  dragChanged(event->position().x());
}

void VideoEditorProgressBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  dragEnded(event->position().x());
}

void VideoEditorProgressBar::keyPressEvent(QKeyEvent* event) {
  // Arrow keys may arrive with the keypad modifier set, so it counts as unmodified. Other
  // combinations go on to the base class.
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) return increment();
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) return decrement();
  }
  QWidget::keyPressEvent(event);
}

void VideoEditorProgressBar::hideEvent(QHideEvent* event) {
  stopDragging();
  QWidget::hideEvent(event);
}

void VideoEditorProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipRect(rect());
  painter.setOpacity(duration_ > 0 ? 1.0 : 0.45);
  painter.setPen(Qt::NoPen);
  const double w = width(), middle = height() / 2.0;
  // The knob's centre uses the same mapping from 0 to the width as dragChanged, so a seek puts it
  // under the pointer.
  const double played = progressFraction(currentTime_, duration_) * w;
  // The colour is taken by value, so scaling its alpha leaves ink_ and accent_ alone; a colour
  // that is already translucent becomes fainter still.
  const auto capsule = [&](double length, QColor colour, double opacity) {
    if (!(length > 0)) return;
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(0, middle - trackHeight / 2, length, trackHeight), trackHeight / 2, trackHeight / 2);
  };
  capsule(w, ink_, 0.14);
  capsule(played, accent_, 0.78);
  painter.setBrush(accent_);
  painter.drawEllipse(QPointF(played, middle), knobDiameter / 2, knobDiameter / 2);
}

}  // namespace Orvanta
