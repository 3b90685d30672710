/*
 * Draws one track's peaks, snare ticks and playhead, and turns presses, drags and screen reader
 * actions into seek requests. The view keeps only what setTrack() and setColours() last gave it,
 * and both schedule a repaint. A seek goes out through onSeek and does not move the playhead here;
 * the new position shows once the owner calls setTrack() again. Until a duration above zero is
 * set, the mouse seeks nothing and only the strip with its bars or middle line is painted.
 */
#include "app/audio/dj-deck/views/DJDeckWaveformView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "app/kit/palette/DesktopDashboardPalette.h"

namespace Orvanta {

namespace {

// Sets the thinning step rather than an exact cap: the division drops its remainder, so 1000
// snares give step 4 and 250 ticks.
constexpr std::size_t drawnSnareLimit = 240;

// The strip as an adjustable slider: its value, and increase and decrease.
class WaveformAccessible final : public QAccessibleWidget {
 public:
  explicit WaveformAccessible(DJDeckWaveformView* view) : QAccessibleWidget(view, QAccessible::Slider) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return strip()->accessibleValueText();
    return QAccessibleWidget::text(kind);
  }
  QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
  void doAction(const QString& name) override {
    if (name == increaseAction()) {
      strip()->increment();
    } else if (name == decreaseAction()) {
      strip()->decrement();
    }
  }

 private:
  DJDeckWaveformView* strip() const { return static_cast<DJDeckWaveformView*>(widget()); }
};

// Qt offers installed factories the class name with its namespace; null for other names lets it go
// on looking. The name test must come before the cast, which checks nothing itself.
QAccessibleInterface* waveformAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String("Orvanta::DJDeckWaveformView") || !object || !object->isWidgetType()) return nullptr;
  return new WaveformAccessible(static_cast<DJDeckWaveformView*>(object));
}

}  // namespace

DJDeckWaveformView::DJDeckWaveformView(QWidget* parent) : QWidget(parent) {
  // A static local, so the factory is installed once, with the first view made, however many
  // follow.
  static const bool installed = [] {
    QAccessible::installFactory(waveformAccessible);
    return true;
  }();
  (void)installed;
  setAccessibleName(tr("Track position"));
  setMinimumHeight(18);
}

std::vector<double> DJDeckWaveformView::drawnSnareTimes() const {
  std::vector<double> drawn;
  // Written as a negated comparison so that a NaN duration is turned away too.
  if (!(duration_ > 0)) return drawn;
  // At least 1: with fewer than 240 snares the division gives 0 and the loop below would never
  // advance.
  const std::size_t step = std::max<std::size_t>(snareTimes_.size() / drawnSnareLimit, 1);
  for (std::size_t index = 0; index < snareTimes_.size(); index += step) {
    const double time = snareTimes_[index];
    if (time >= 0 && time <= duration_) drawn.push_back(time);
  }
  return drawn;
}

QString DJDeckWaveformView::accessibleValueText() const {
  // The divisor is at least 1, so an unset track reads 0 percent instead of dividing by zero; 30 s
  // into 200 s reads 15.
  const double percent = std::round(currentTime_ / std::max(duration_, 1.0) * 100);
  return tr("%1 percent").arg(static_cast<long long>(percent));
}

void DJDeckWaveformView::increment() {
  // A 300 s track steps by 3 s, a 40 s one by the 1 s minimum; the result stops at the track's
  // end.
  if (onSeek) onSeek(std::min(currentTime_ + std::max(duration_ * 0.01, 1.0), duration_));
}

void DJDeckWaveformView::decrement() {
  if (onSeek) onSeek(std::max(currentTime_ - std::max(duration_ * 0.01, 1.0), 0.0));
}

void DJDeckWaveformView::setTrack(std::vector<float> peaks, std::vector<double> snareTimes, double currentTime,
                                  double duration) {
  // Taken before the fields are overwritten, to compare with afterwards. Screen readers hear of a
  // change only when the rounded percent differs, not at each small advance of the playhead.
  const QString before = accessibleValueText();
  peaks_ = std::move(peaks);
  snareTimes_ = std::move(snareTimes);
  currentTime_ = currentTime;
  duration_ = duration;
  if (accessibleValueText() != before && QAccessible::isActive()) {
    QAccessibleValueChangeEvent changed(this, accessibleValueText());
    QAccessible::updateAccessibility(&changed);
  }
  update();
}

void DJDeckWaveformView::setColours(QColor tint, QColor ink) {
  tint_ = tint;
  ink_ = ink;
  update();
}

double DJDeckWaveformView::timeAt(double x) const {
  // Guards the division by the width. Past either edge the clamp below holds the time at 0 or the
  // duration: x 50 of width 200 in a 120 s track gives 30 s.
  if (!(duration_ > 0) || width() <= 0) return 0;
  return std::clamp(x / width(), 0.0, 1.0) * duration_;
}

void DJDeckWaveformView::paintEvent(QPaintEvent*) {
  const double w = width();
  const double h = height();
  if (!(w > 0) || !(h > 0)) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(ink_, 0.035));
  painter.drawRoundedRect(QRectF(0, 0, w, h), 4, 4);
  painter.setBrush(Qt::NoBrush);

  const double mid = h / 2;
  // One path for every peak: a long track costs one stroke. Played and
  // unplayed parts look the same; the playhead tells them apart.
  QPainterPath waveform;
  if (peaks_.empty()) {
    waveform.moveTo(0, mid);
    waveform.lineTo(w, mid);
    painter.setPen(QPen(withAlpha(ink_, 0.15), 1));
  } else {
    // Spreads the bars from the left edge to the right one; at least 1, so that a single peak does
    // not divide by zero.
    const double last = static_cast<double>(std::max<std::size_t>(peaks_.size() - 1, 1));
    for (std::size_t i = 0; i < peaks_.size(); ++i) {
      const double x = w * static_cast<double>(i) / last;
      // Leaves a pixel free above and below a full peak, and gives silence a bar one pixel high.
      // At height 18 a peak of 0.5 reaches 4 pixels each way from the middle.
      const double half = std::max((mid - 1) * static_cast<double>(peaks_[i]), 0.5);
      waveform.moveTo(x, mid - half);
      waveform.lineTo(x, mid + half);
    }
    painter.setPen(QPen(withAlpha(ink_, 0.34), 1));
  }
  painter.drawPath(waveform);
  if (duration_ > 0) {
    painter.setPen(QPen(withAlpha(tint_, 0.38), 0.65));
    for (const double snare : drawnSnareTimes()) {
      const double x = w * snare / duration_;
      painter.drawLine(QPointF(x, 2), QPointF(x, h - 2));
    }
    // Drawn last, over bars and ticks. The clamp keeps the line inside the strip if the position
    // lies outside the track; the snares need none, as drawnSnareTimes() has dropped those
    // outside.
    const double x = w * std::clamp(currentTime_ / duration_, 0.0, 1.0);
    painter.setPen(QPen(withAlpha(tint_, 0.95), 1.4));
    painter.drawLine(QPointF(x, 0), QPointF(x, h));
  }
}

void DJDeckWaveformView::mousePressEvent(QMouseEvent* event) {
  if (onSeek && duration_ > 0) onSeek(timeAt(event->position().x()));
}

void DJDeckWaveformView::mouseMoveEvent(QMouseEvent* event) {
  if ((event->buttons() & Qt::LeftButton) && onSeek && duration_ > 0) onSeek(timeAt(event->position().x()));
}

}  // namespace Orvanta
