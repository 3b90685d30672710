/*
 * Works out which time ticks fall near the visible part of the timeline and paints them with
 * labels. tickLayout() turns range, duration, zoom and width into a first tick, a step and a
 * count, and paintEvent() walks that result. The setters store a value and request a repaint;
 * setVisibleRange() compares layouts first, so that scrolling does not repaint needlessly. The
 * time formatters are static and use no widget state.
 */
#include "app/media-editor/timeline/MediaTimelineRuler.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/media-editor/readouts/VideoEditorCursorWaveform.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

// Extra points on both sides of the visible range, so a tick just left of the edge is still drawn
// and its label can reach into view.
constexpr double rulerWindowSlack = 64;
constexpr double rulerTickHeight = 9;
constexpr double rulerLabelLeft = 3, rulerLabelTop = 8;

// The value as a 64-bit signed integer when it is integral-ready and fits.
std::optional<std::int64_t> fittingInteger(double value) {
  // NaN fails this test too. The upper bound is exclusive because 2^63 itself does not fit, and
  // casting a value out of range would be undefined.
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

double rounded(double value, RoundingRule rule) {
  switch (rule) {
    case RoundingRule::toNearestOrAwayFromZero: return std::round(value);
    case RoundingRule::toNearestOrEven: {
      const double nearest = std::round(value);
      // Ties go to the even neighbour: 2.5 rounds to 3 at first, then 2 * round(1.25) gives 2,
      // while 3.5 stays at 4.
      return std::fabs(nearest - value) == 0.5 ? 2 * std::round(value / 2) : nearest;
    }
    case RoundingRule::up: return std::ceil(value);
    case RoundingRule::down: return std::floor(value);
    case RoundingRule::towardZero: return std::trunc(value);
    case RoundingRule::awayFromZero: return value < 0 ? std::floor(value) : std::ceil(value);
  }
  return std::trunc(value);
}

// 1, 2 or 5 times a power of ten: ticks stay at least 60 points apart.
std::optional<double> tickStep(double pointsPerSecond) {
  // The fixed steps keep the spacing: 42 points per second with a 2 s step gives 84 points, and 12
  // with 5 s gives 60.
  if (pointsPerSecond >= 90) return 1;
  if (pointsPerSecond >= 42) return 2;
  if (pointsPerSecond >= 12) return 5;
  // x is the number of seconds that 60 points cover. At 4 points per second it is 15; the base is
  // 10, 10 is too small, and the step becomes 20 s, or 80 points.
  const double x = 60 / pointsPerSecond;
  if (!std::isfinite(x)) return std::nullopt;
  const double base = std::pow(10, std::floor(std::log10(x)));
  for (const double multiple : {1.0, 2.0, 5.0, 10.0}) {
    if (base * multiple >= x) return base * multiple;
  }
  return x;
}

}  // namespace

std::optional<MediaTimelineRuler::TickLayout> MediaTimelineRuler::tickLayout(VideoEditorVisibleRange visibleRange,
                                                                            double duration, double pointsPerSecond,
                                                                            double width) {
  if (!std::isfinite(duration) || duration < 0) return std::nullopt;
  if (!std::isfinite(pointsPerSecond) || pointsPerSecond <= 0) return std::nullopt;
  if (!std::isfinite(width) || width <= 0) return std::nullopt;
  const double start = std::max(visibleRange.lower - rulerWindowSlack, 0.0);
  const double end = std::min(visibleRange.upper + rulerWindowSlack, width);
  if (end < start) return std::nullopt;
  const auto step = tickStep(pointsPerSecond);
  if (!step || !std::isfinite(*step) || *step <= 0) return std::nullopt;
  const double t0 = start / pointsPerSecond;
  const double t1 = std::min(end / pointsPerSecond, duration);
  if (!std::isfinite(t0) || t0 > t1) return std::nullopt;
  // Rounding down to a multiple of the step ties ticks to absolute times, so they do not slide
  // along the scale while scrolling.
  const double first = *step * std::floor(t0 / *step);
  if (!std::isfinite(first)) return std::nullopt;
  int count = 1;
  // A step lost in rounding gives one tick, not an endless run of one.
  if (first + *step > first) {
    // With a step of 1, a first tick at 4 and t1 = 9.64, this gives ceil(5.64) + 1 = 7 ticks, 4 to
    // 10. The last can lie past the end, so paintEvent() checks the duration again.
    count = int(std::clamp(std::ceil((t1 - first) / *step) + 1, 0.0, double(maximumTickCount)));
  }
  return TickLayout{first, *step, count};
}

QString MediaTimelineRuler::tickLabel(double seconds) {
  const QString unknown = QStringLiteral("0:00.0");
  if (!std::isfinite(seconds)) return unknown;
  std::int64_t whole = 0, tenths = 0;
  if (seconds >= 0) {
    const auto fitting = fittingInteger(std::floor(seconds));
    if (!fitting) return unknown;
    whole = *fitting;
    // The tenths are cut, not rounded: 65.27 gives 652, whose last digit is 2, and the label
    // "1:05.2".
    tenths = fittingInteger(std::floor(seconds * 10)).value_or(0) % 10;
  }
  return timeLabel(double(whole), RoundingRule::towardZero) + QLatin1Char('.') + QString::number(tenths);
}

QString MediaTimelineRuler::timeLabel(double seconds, RoundingRule rule) {
  if (!std::isfinite(seconds)) return QStringLiteral("0:00");
  // Rounding comes before the split into minutes, so 59.6 rounded to nearest reads "1:00" and not
  // "0:60".
  const auto count = fittingInteger(rounded(seconds >= 0 ? seconds : 0, rule));
  if (!count) return QStringLiteral("0:00");
  const std::int64_t minutes = *count / 60;
  return QString::asprintf("%lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(*count - 60 * minutes));
}

QString MediaTimelineRuler::preciseTimeLabel(double seconds) { return preciseTimelineLabel(seconds); }

MediaTimelineRuler::MediaTimelineRuler(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  // The time scale is drawn; the playhead's readout says the time.
  hideNewWidgetFromAccessibility(*this);
}

void MediaTimelineRuler::setDuration(double seconds) {
  // NaN differs from itself, so without the second test a repeated NaN would repaint on each call.
  if (seconds == duration_ || (std::isnan(seconds) && std::isnan(duration_))) return;
  duration_ = seconds;
  update();
}

void MediaTimelineRuler::setPointsPerSecond(double pointsPerSecond) {
  if (pointsPerSecond == pointsPerSecond_ || (std::isnan(pointsPerSecond) && std::isnan(pointsPerSecond_))) return;
  pointsPerSecond_ = pointsPerSecond;
  update();
}

void MediaTimelineRuler::setInk(const QColor& ink) {
  if (ink == ink_) return;
  ink_ = ink;
  update();
}

void MediaTimelineRuler::setVisibleRange(VideoEditorVisibleRange visibleRange) {
  if (visibleRange == visibleRange_) return;
  // The old layout has to be taken before visibleRange_ is overwritten.
  const auto before = tickLayout(visibleRange_, duration_, pointsPerSecond_, width());
  visibleRange_ = visibleRange;
  // A scroll within the same ticks draws the same picture.
  if (tickLayout(visibleRange_, duration_, pointsPerSecond_, width()) != before) update();
}

void MediaTimelineRuler::followViewport(VideoEditorTimelineViewport* viewport) {
  // The previous connection goes first, so at most one viewport drives the ruler.
  disconnect(following_);
  if (viewport == nullptr) return;
  following_ = connect(viewport, &VideoEditorTimelineViewport::visibleRangeChanged, this,
                       [this, viewport] { setVisibleRange(viewport->visibleRange()); });
  // Takes the current range at once instead of waiting for the next change.
  setVisibleRange(viewport->visibleRange());
}

void MediaTimelineRuler::paintEvent(QPaintEvent*) {
  const auto layout = tickLayout(visibleRange_, duration_, pointsPerSecond_, width());
  if (!layout) return;
  QPainter painter(this);
  const double h = height();
  QColor tick = ink_, label = ink_;
  tick.setAlphaF(0.26F);
  label.setAlphaF(0.42F);
  painter.setFont(fixedFont(8, QFont::Medium, FontDesign::monospaced));
  for (int i = 0; i < layout->count; ++i) {
    // Each time is computed from the index, so rounding errors do not add up from tick to tick.
    const double t = layout->first + i * layout->step;
    if (!std::isfinite(t) || t > duration_) break;
    const double x = pointsPerSecond_ * t;
    if (!std::isfinite(x)) break;
    painter.setPen(QPen(tick, 1));
    painter.drawLine(QPointF(x, h - rulerTickHeight), QPointF(x, h));
    painter.setPen(label);
    painter.drawText(QRectF(x + rulerLabelLeft, rulerLabelTop, 200, h), Qt::AlignLeft | Qt::AlignTop, tickLabel(t));
  }
}

}  // namespace Orvanta
