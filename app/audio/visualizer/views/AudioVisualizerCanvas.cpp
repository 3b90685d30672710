/*
 * Turns audio levels into a picture inside a Qt widget. New levels enter through setLevels, which
 * advances the smoothing and the beat tracker by one step, settles whether the frame timer should
 * run and asks for a repaint. paintEvent then picks the time and hands over to paint, directly or
 * through the shadow pass, and paint chooses the draw method for the preset. The draw methods are
 * const, so a repaint never moves the smoothing or the beats on. They rely on displayLevels for at
 * least one band, each between 0 and 1.
 */
#include "app/audio/visualizer/views/AudioVisualizerCanvas.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "app/audio/visualizer/AudioVisualizerGeometry.h"
#include "app/kit/controls/ContentShadow.h"

namespace Orvanta {

namespace {

// 1 January 2001 in seconds of the Unix epoch.
constexpr double referenceDateUnixSeconds = 978'307'200;

// Through p[0] … p[m−1]: quadratic segments to each midpoint with the point
// before it as control, then a line to the last point.
QPainterPath smoothedCurve(const std::vector<QPointF>& points) {
  // Inner points only pull the curve and are not touched, so peaks come out rounded. With (0,0),
  // (10,10), (20,0) the curve goes straight to (5,5), bends to (15,5) with its top at y = 7.5,
  // then runs straight to (20,0).
  QPainterPath path;
  if (points.empty()) return path;
  path.moveTo(points.front());
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    path.quadTo(points[i], (points[i] + points[i + 1]) / 2);
  }
  path.lineTo(points.back());
  return path;
}

// Place of a band from 0 (first) to 1 (last), used to pick its colour: band 2 of 5 gives 0.5. A
// single band counts as one of two, which avoids dividing by zero and gives 0.
double bandPosition(std::size_t index, std::size_t count) {
  return static_cast<double>(index) / static_cast<double>(std::max<std::size_t>(count, 2) - 1);
}

// The means of the lower and upper halves of the levels.
std::pair<double, double> halfMeans(const std::vector<double>& v) {
  const std::size_t n = v.size();
  // An odd count gives the extra band to the upper half: 5 levels split into 2 and 3. One level
  // goes wholly to the left, and the right mean is then 0.
  const std::size_t half = std::max<std::size_t>(n, 2) / 2;
  double left = 0;
  for (std::size_t i = 0; i < std::min(half, n); ++i) left += v[i];
  left /= static_cast<double>(half);
  double right = 0;
  for (std::size_t i = half; i < n; ++i) right += v[i];
  // n - half is unsigned and would wrap for an empty vector, hence the test before subtracting;
  // the floor of 1 keeps the division defined when the upper half is empty.
  right /= static_cast<double>(std::max<std::size_t>(n > half ? n - half : 0, 1));
  return {left, right};
}

QPainterPath roundedRect(const QRectF& rect, double radius) {
  QPainterPath path;
  // The radius is held to half the shorter side, so a very short bar becomes a pill or a circle.
  // The outer max keeps it from going negative when a side does.
  const double r = std::max(0.0, std::min({radius, rect.width() / 2, rect.height() / 2}));
  path.addRoundedRect(rect, r, r);
  return path;
}

}  // namespace

namespace {

// The picture says nothing an assistive reader could use: it is hidden.
class HiddenCanvasAccessible final : public QAccessibleWidget {
 public:
  explicit HiddenCanvasAccessible(QWidget* view) : QAccessibleWidget(view, QAccessible::NoRole) {}
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    // The state is built on the base class's answer, so everything else it reports stays as Qt
    // computed it; only the invisible flag is forced, even while the widget is on screen.
    state.invisible = true;
    return state;
  }
};

// Qt offers every object to this factory, not just canvases, so anything else must get nullptr for
// Qt to go on looking. The name has to match the meta-object's class name, namespace included:
// renaming or moving the class without changing this text would quietly turn the hiding off.
QAccessibleInterface* canvasAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String("Orvanta::AudioVisualizerCanvas") || !object || !object->isWidgetType()) return nullptr;
  return new HiddenCanvasAccessible(static_cast<QWidget*>(object));
}

}  // namespace

double audioVisualizerWallTime() {
  // The millisecond count is divided as a double, so fractions of a second survive for the
  // animation. Unix second 978307200 gives 0, and earlier times are negative. It is a wall clock
  // and can jump when the system time is set.
  return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - referenceDateUnixSeconds;
}

AudioVisualizerCanvas::AudioVisualizerCanvas(QWidget* parent) : QWidget(parent), now(audioVisualizerWallTime) {
  // Installed before anything asks for the canvas's interface: the first
  // answer is cached for the object.
  [[maybe_unused]] static const bool accessibleInstalled = (QAccessible::installFactory(canvasAccessible), true);
  // Clicks and hovering pass through to whatever lies beneath the canvas.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The presets leave much of the area unpainted, so Qt must not assume that each paint covers
  // every pixel, or remains of earlier frames could show through.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setAccessibleName(QString());
}

// NaN needs its own test because std::clamp would hand it back unchanged, and it would then reach
// coordinates and conversions to int. For example {NaN, -0.2, 1.7} becomes {0, 0, 1}, and an empty
// vector becomes {0}. The draw methods divide by the count and compute n - 1 unsigned, so the
// result must never be empty.
std::vector<double> AudioVisualizerCanvas::displayLevels() const {
  std::vector<double> display;
  display.reserve(std::max<std::size_t>(levels_.size(), 1));
  for (const double level : levels_) display.push_back(std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 1.0));
  if (display.empty()) display.push_back(0.0);
  return display;
}

void AudioVisualizerCanvas::setLevels(std::vector<double> levels) {
  // Equal levels do not count as a new step, so neither the smoothing nor the beat tracker moves
  // on. A vector holding NaN never equals itself and therefore always passes.
  if (levels == levels_) return;
  // Stored first, since both the smoothing step and the halo's silence test read levels_ through
  // displayLevels.
  levels_ = std::move(levels);
  updateVisualState();
  updateFrameTimer();
  update();
}

void AudioVisualizerCanvas::setPreset(AudioVisualizerPreset preset) {
  if (preset == preset_) return;
  preset_ = preset;
  // The preset decides whether a timer is needed at all. The smoothed levels and the beat history
  // are kept across the change.
  updateFrameTimer();
  update();
}

void AudioVisualizerCanvas::setColor(QColor color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void AudioVisualizerCanvas::setColorMode(AudioVisualizerColorMode mode) {
  if (mode == colorMode_) return;
  colorMode_ = mode;
  update();
}

void AudioVisualizerCanvas::setThemeColor(QColor color) {
  if (color == themeColor_) return;
  themeColor_ = color;
  update();
}

void AudioVisualizerCanvas::setLive(bool live) {
  if (live == live_) return;
  live_ = live;
  updateFrameTimer();
  update();
}

void AudioVisualizerCanvas::updateVisualState() {
  const auto display = displayLevels();
  // The qualified name is needed: inside the class, plain stabilizedLevels would find the member
  // getter instead of the free function. The previous result goes in as the starting point, so
  // each call is one smoothing step and calling twice for the same levels changes the outcome.
  stabilized_ = Orvanta::stabilizedLevels(stabilized_, display);
  const AudioVisualizerSignal signal(display);
  // Beats are judged on the unsmoothed signal. Their time comes from the same clock as
  // paintEvent's, so the starfield can be given both the frame time and the beat time on one
  // scale.
  beatTracker_.update(signal.amplitude, signal.bass, now ? now() : audioVisualizerWallTime());
}

// Brings the timer in line with the current state and may be called at any time, repeatedly.
// Whatever changes an input of this decision has to call it afterwards.
void AudioVisualizerCanvas::updateFrameTimer() {
  bool wanted = isVisible() && redraw(preset_) == AudioVisualizerRedraw::timeline;
  // A silent halo stands still: its last frame stays until sound comes
  // back. Every other animated preset moves on in silence.
  if (wanted && preset_ == AudioVisualizerPreset::halo) {
    // Uses the unsmoothed levels, so the halo stops or starts with the sound itself and not with
    // the smoothing's tail.
    wanted = AudioVisualizerSignal(displayLevels()).amplitude >= silenceAmplitude;
  }
  if (!wanted) {
    // The QPointer becomes null by itself when the timer is deleted, which is what the test below
    // and hasRunningTimer rely on. Deleting a null pointer does nothing.
    delete frameTimer_.data();
    return;
  }
  // A running timer is left alone. Restarting it on each new set of levels would push the next
  // frame back every time.
  if (frameTimer_) return;
  auto* timer = new QTimer(this);
  timer->setInterval(frameIntervalMs);
  connect(timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  timer->start();
  frameTimer_ = timer;
}

void AudioVisualizerCanvas::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Once: showing again brings no new levels, and a second step would
  // smooth and count the same levels twice.
  if (!std::exchange(shownBefore_, true)) updateVisualState();
  updateFrameTimer();
}

void AudioVisualizerCanvas::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Qt has already cleared the visible flag when this event arrives, so isVisible() is false here
  // and the timer goes.
  updateFrameTimer();
}

void AudioVisualizerCanvas::setContentShadow(std::optional<QColor> colour) {
  if (shadow_ == colour) return;
  shadow_ = std::move(colour);
  update();
}

void AudioVisualizerCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool animated = redraw(preset_) == AudioVisualizerRedraw::timeline;
  // Read once per paint so that the whole frame, shadow included, shows the same instant. Presets
  // that are not animated get 0.
  const double time = animated ? (now ? now() : audioVisualizerWallTime()) : 0.0;
  if (!shadow_) {
    paint(painter, size(), time);
    return;
  }
  paintWithContentShadow(painter, size(), devicePixelRatioF(), *shadow_,
                         [&](QPainter& offscreen) { paint(offscreen, size(), time); });
}

// Opacity scales the alpha the grayscale or theme colour already has: the default colour's 178 of
// 255 at opacity 0.5 ends at about 0.35. The colors mode takes its hue from the position and the
// opacity as the alpha itself. Results are clamped because Qt accepts only 0 to 1.
QColor AudioVisualizerCanvas::paletteColor(double position, double opacity) const {
  switch (colorMode_) {
    case AudioVisualizerColorMode::grayscale: {
      QColor colour = color_;
      colour.setAlphaF(static_cast<float>(std::clamp(color_.alphaF() * opacity, 0.0, 1.0)));
      return colour;
    }
    case AudioVisualizerColorMode::colors:
      return QColor::fromHsvF(static_cast<float>(audioVisualizerHue(position)), 0.82F, 0.98F,
                              static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    case AudioVisualizerColorMode::monochrome: {
      QColor colour = themeColor_;
      colour.setAlphaF(static_cast<float>(std::clamp(themeColor_.alphaF() * opacity, 0.0, 1.0)));
      return colour;
    }
  }
  return color_;
}

QBrush AudioVisualizerCanvas::shading(double width, double opacity) const {
  // Outside the colors mode the position has no effect on the colour, so any value would do and a
  // plain brush is enough.
  if (colorMode_ != AudioVisualizerColorMode::colors) return paletteColor(0.5, opacity);
  QLinearGradient gradient(QPointF(0, 0), QPointF(width, 0));
  // Six stops at 0, 0.2 … 1 sample the hue along the width; Qt blends between them. The gradient
  // is laid out in the canvas's coordinates, so a line takes its colour from where it is, not from
  // its own extent.
  for (int stop = 0; stop <= 5; ++stop) {
    const double position = stop * 0.2;
    gradient.setColorAt(position, paletteColor(position, opacity));
  }
  return gradient;
}

void AudioVisualizerCanvas::strokePath(QPainter& painter, const QPainterPath& path, const QBrush& brush, double width,
                                       Qt::PenCapStyle cap, Qt::PenJoinStyle join) const {
  QPen pen(brush, width, Qt::SolidLine, cap, join);
  // Qt's default limit of 2 would cut off the sharp corners of the zigzag lines; 10 lets them run
  // to a point.
  pen.setMiterLimit(10);
  painter.strokePath(path, pen);
}

void AudioVisualizerCanvas::paint(QPainter& painter, QSizeF size, double time) const {
  painter.setRenderHint(QPainter::Antialiasing);
  const auto levels = displayLevels();
  const AudioVisualizerSignal raw(levels);
  // The counts differ when no smoothing step has been taken for the present levels. An offscreen
  // render of a fresh canvas, for example, has no smoothed levels but one display band; it then
  // uses the unsmoothed signal.
  const AudioVisualizerSignal stabilized =
      stabilized_.size() == levels.size() ? AudioVisualizerSignal(stabilized_) : raw;
  switch (preset_) {
    case AudioVisualizerPreset::columns: drawColumns(painter, size, levels, false); break;
    case AudioVisualizerPreset::equalizer: drawEqualizer(painter, size, levels); break;
    case AudioVisualizerPreset::mirror: drawColumns(painter, size, levels, true); break;
    case AudioVisualizerPreset::wave: drawWave(painter, size, levels); break;
    case AudioVisualizerPreset::oscilloscope: drawOscilloscope(painter, size, levels); break;
    case AudioVisualizerPreset::spectrumCurve: drawSpectrumCurve(painter, size, levels); break;
    case AudioVisualizerPreset::dots: drawDots(painter, size, levels); break;
    case AudioVisualizerPreset::pulse: drawPulse(painter, size, levels); break;
    case AudioVisualizerPreset::twinMeter: drawTwinMeter(painter, size, levels); break;
    case AudioVisualizerPreset::vuMeters: drawVUMeters(painter, size, levels); break;
    case AudioVisualizerPreset::levelMeter: drawLevelMeter(painter, size, levels); break;
    case AudioVisualizerPreset::radialSpectrum: drawRadialSpectrum(painter, size, levels); break;
    case AudioVisualizerPreset::halo: drawHalo(painter, size, stabilized, time); break;
    case AudioVisualizerPreset::julia: drawJulia(painter, size, stabilized, time); break;
    case AudioVisualizerPreset::wireframe: drawWireframe(painter, size, stabilized, time); break;
    case AudioVisualizerPreset::sphere: drawSphere(painter, size, stabilized, time); break;
    case AudioVisualizerPreset::cube: drawCube(painter, size, stabilized, time); break;
    case AudioVisualizerPreset::crystal: drawCrystal(painter, size, stabilized, time); break;
    case AudioVisualizerPreset::wormhole: drawWormhole(painter, size, stabilized, time); break;
    // The only preset that is also given the beat count and the latest beat's time.
    case AudioVisualizerPreset::starfield:
      drawStarfield(painter, size, stabilized, time, beatTracker_.sequence, beatTracker_.mostRecentBeatTime);
      break;
    case AudioVisualizerPreset::fractalTerrain: drawFractalTerrain(painter, size, stabilized, time); break;
  }
}

void AudioVisualizerCanvas::drawColumns(QPainter& painter, QSizeF size, const std::vector<double>& v,
                                        bool mirrored) const {
  const double w = size.width(), h = size.height();
  const std::size_t n = v.size();
  const double gap = std::min(std::max(w / 130, 2.0), 5.0);
  // What is left after the n - 1 gaps is shared by the bars: at width 260 with 24 bands the gap is
  // 2 and a bar about 8.9 wide. The floor of 2 takes precedence over fitting the width.
  const double bar = std::max((w - gap * static_cast<double>(n - 1)) / static_cast<double>(n), 2.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) * (gap + bar);
    // Mirrored bars grow this far both up and down from the middle, so a full level covers 0.96 of
    // the height. The floor of 2 keeps silent bands visible.
    const double height = std::max(v[i] * h * (mirrored ? 0.48 : 0.94), 2.0);
    const QRectF rect = mirrored ? QRectF(x, h / 2 - height, bar, 2 * height) : QRectF(x, h - height, bar, height);
    painter.fillPath(roundedRect(rect, bar * 0.5), paletteColor(bandPosition(i, n), 1));
  }
}

void AudioVisualizerCanvas::drawEqualizer(QPainter& painter, QSizeF size, const std::vector<double>& v) const {
  const double w = size.width(), h = size.height();
  const std::size_t n = v.size();
  const double gap = std::min(w / 160, 4.0);
  const int rows = std::clamp(static_cast<int>(h / 6), 5, 14);
  const double bar = std::max((w - gap * static_cast<double>(n - 1)) / static_cast<double>(n), 2.0);
  const double rowGap = std::max(h / 38, 1.0);
  const double cell = std::max((h - rowGap * (rows - 1)) / rows, 2.0);
  const double radius = std::min(cell / 3, 2.0);
  for (std::size_t i = 0; i < n; ++i) {
    // Rounded up, so any sound lights at least one cell: 0.31 of 10 rows lights 4, and only 0
    // lights none. Rows count from the bottom.
    const int lit = static_cast<int>(std::ceil(v[i] * rows));
    QPainterPath litCells, darkCells;
    for (int j = 0; j < rows; ++j) {
      const QRectF rect(static_cast<double>(i) * (gap + bar), h - cell * (j + 1) - rowGap * j, bar, cell);
      (j < lit ? litCells : darkCells).addPath(roundedRect(rect, radius));
    }
    const double position = bandPosition(i, n);
    painter.fillPath(darkCells, paletteColor(position, 0.11));
    painter.fillPath(litCells, paletteColor(position, 0.92));
  }
}

void AudioVisualizerCanvas::drawWave(QPainter& painter, QSizeF size, const std::vector<double>& v) const {
  const double w = size.width(), h = size.height();
  const std::size_t n = v.size();
  QPainterPath path;
  for (std::size_t i = 0; i < n; ++i) {
    // Even bands swing up and odd ones down (y grows downward), which makes a zigzag out of levels
    // that are never negative.
    const double sign = i % 2 == 0 ? -1.0 : 1.0;
    const QPointF point(w * static_cast<double>(i) / static_cast<double>(std::max<std::size_t>(n - 1, 1)),
                        h / 2 + h * sign * v[i] * 0.42);
    if (i == 0) {
      path.moveTo(point);
    } else {
      path.lineTo(point);
    }
  }
  strokePath(painter, path, shading(w, 1), std::max(h / 55, 1.5));
}

void AudioVisualizerCanvas::drawOscilloscope(QPainter& painter, QSizeF size, const std::vector<double>& v) const {
  const double w = size.width(), h = size.height();
  const std::size_t n = v.size();
  QPainterPath centre;
  centre.moveTo(0, h / 2);
  centre.lineTo(w, h / 2);
  strokePath(painter, centre, paletteColor(0.5, 0.12), 0.7);
  const std::size_t m = std::max<std::size_t>(n, 2);
  std::vector<QPointF> points;
  points.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(m - 1);
    // Each band is blended with its right neighbour, the last one with the first. The weights add
    // up to 1, so the swing stays within 0.43 of the height on either side.
    const double mixed = v[i] * 0.72 + v[(i + 1) % n] * 0.28;
    // The sine runs through four periods over the width and is read at the band positions; the
    // level only scales it, so silence gives a flat line.
    points.emplace_back(w * t, h / 2 + h * std::sin(t * std::numbers::pi * 8) * mixed * 0.43);
  }
  strokePath(painter, smoothedCurve(points), shading(w, 0.94), std::max(h / 48, 1.2), Qt::RoundCap, Qt::RoundJoin);
}

void AudioVisualizerCanvas::drawSpectrumCurve(QPainter& painter, QSizeF size, const std::vector<double>& v) const {
  const double w = size.width(), h = size.height();
  const std::size_t n = v.size();
  std::vector<QPointF> points;
  points.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    points.emplace_back(w * static_cast<double>(i) / static_cast<double>(std::max<std::size_t>(n, 2) - 1),
                        h - std::max(h * v[i] * 0.94, 1.0));
  }
  const QPainterPath curve = smoothedCurve(points);
  QPainterPath fill = curve;
  // Extends a copy of the curve down both bottom corners to enclose the area below it. The curve
  // itself stays open, so the later stroke does not outline the sides and the base.
  fill.lineTo(w, h);
  fill.lineTo(0, h);
  fill.closeSubpath();
  painter.fillPath(fill, shading(w, 0.2));
  strokePath(painter, curve, shading(w, 0.94), std::max(h / 52, 1.2), Qt::RoundCap, Qt::RoundJoin);
}

void AudioVisualizerCanvas::drawDots(QPainter& painter, QSizeF size, const std::vector<double>& v) const {
  const double w = size.width(), h = size.height();
  const std::size_t n = v.size();
  const double d = std::max(std::min((w / static_cast<double>(n)) * 0.42, 8.0), 3.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(std::max<std::size_t>(n - 1, 1));
    QPainterPath dot;
    // The position is the dot's top left corner. At height 50 and diameter 8 it runs from 42 at
    // silence, resting on the bottom, up to 8 at full level, and the horizontal travel is
    // shortened by d so the last dot stays inside.
    dot.addEllipse(QRectF((w - d) * t, (h - d) - (h - 2 * d) * v[i], d, d));
    painter.fillPath(dot, paletteColor(t, 1));
  }
}

void AudioVisualizerCanvas::drawPulse(QPainter& painter, QSizeF size, const std::vector<double>& v) const {
  const double w = size.width(), h = size.height();
  const std::size_t n = v.size();
  QPainterPath path;
  path.moveTo(0, h / 2);
  for (std::size_t i = 0; i < n; ++i) {
    const double sign = i % 2 == 0 ? -1.0 : 1.0;
    // Unlike the wave, the bands take only inner positions, 1/4, 1/2 and 3/4 for three of them,
    // because the line starts and ends at rest on the middle.
    path.lineTo(w * static_cast<double>(i + 1) / static_cast<double>(n + 1), h / 2 + h * sign * v[i] * 0.44);
  }
  path.lineTo(w, h / 2);
  strokePath(painter, path, shading(w, 1), std::max(h / 70, 1.0));
}

void AudioVisualizerCanvas::drawTwinMeter(QPainter& painter, QSizeF size, const std::vector<double>& v) const {
  const double w = size.width(), h = size.height();
  const auto [left, right] = halfMeans(v);
  const double k = std::max(h * 0.18, 5.0);
  const struct {
    double level, position, centre;
  } meters[] = {{left, 0.25, h * 0.28}, {right, 0.75, h * 0.64}};
  for (const auto& meter : meters) {
    const double y = meter.centre - k / 2;
    painter.fillPath(roundedRect(QRectF(0, y, w, k), k * 0.5), paletteColor(meter.position, 0.16));
    // The filled part is never narrower than its height, so silence shows as a full circle and not
    // as a squashed sliver.
    painter.fillPath(roundedRect(QRectF(0, y, std::max(w * meter.level, k), k), k * 0.5),
                     paletteColor(meter.position, 1));
  }
}

void AudioVisualizerCanvas::drawVUMeters(QPainter& painter, QSizeF size, const std::vector<double>& v) const {
  const double w = size.width(), h = size.height();
  const auto [left, right] = halfMeans(v);
  // The second bound keeps each dial within its own half of the width: the arc reaches at most
  // about 0.17 w to either side of a pivot 0.25 w from the edge.
  const double r = std::min(h * 0.78, w * 0.44 * 0.42);
  const double cy = h * 0.88;
  const double arcWidth = std::max(h / 65, 0.8);
  const double tickWidth = std::max(h / 100, 0.55);
  const double needleWidth = std::max(h / 46, 1.1);
  constexpr double degree = std::numbers::pi / 180;
  const struct {
    double level, pivotX, position;
  } meters[] = {{left, w * 0.25, 0.25}, {right, w * 0.75, 0.75}};
  for (const auto& meter : meters) {
    const QPointF pivot(meter.pivotX, cy);
    const auto along = [&](double angle, double radius) {
      return pivot + QPointF(std::cos(angle), std::sin(angle)) * radius;
    };
    // 205° to 335° with y downward: the upper part of the circle.
    QPainterPath arc;
    constexpr int arcSteps = 48;
    for (int step = 0; step <= arcSteps; ++step) {
      const QPointF point = along((205 + 130.0 * step / arcSteps) * degree, r);
      if (step == 0) {
        arc.moveTo(point);
      } else {
        arc.lineTo(point);
      }
    }
    strokePath(painter, arc, paletteColor(meter.position, 0.38), arcWidth);
    QPainterPath ticks;
    for (int k = 0; k <= 10; ++k) {
      const double angle = (205 + k / 10.0 * 130) * degree;
      // The eleven ticks stand 13° apart, with longer ones at both ends and in the middle.
      const double length = k == 0 || k == 5 || k == 10 ? 6 : 3;
      ticks.moveTo(along(angle, r - length));
      ticks.lineTo(along(angle, r));
    }
    strokePath(painter, ticks, paletteColor(meter.position, 0.5), tickWidth);
    // The gain lifts ordinary levels and the cap stops the needle at the end of the scale. A level
    // of 0.5 becomes 0.725 and points to about 299°; anything from about 0.69 up is full
    // deflection.
    const double value = std::min(meter.level * 1.45, 1.0);
    QPainterPath needle;
    needle.moveTo(pivot);
    needle.lineTo(along((205 + value * 130) * degree, r * 0.88));
    strokePath(painter, needle, paletteColor(meter.position, 0.92), needleWidth, Qt::RoundCap, Qt::MiterJoin);
    QPainterPath hub;
    hub.addEllipse(QRectF(meter.pivotX - 2.2, cy - 2.2, 4.4, 4.4));
    painter.fillPath(hub, paletteColor(meter.position, 0.9));
  }
}

void AudioVisualizerCanvas::drawLevelMeter(QPainter& painter, QSizeF size, const std::vector<double>& v) const {
  const double w = size.width(), h = size.height();
  double squares = 0, peak = 0;
  for (const double level : v) {
    squares += level * level;
    peak = std::max(peak, level);
  }
  const double rms = std::sqrt(squares / static_cast<double>(v.size()));
  // At least 12 segments, so the colour position below never divides by zero.
  const int segments = std::clamp(static_cast<int>(w / 13), 12, 32);
  const double gap = std::max(w / 260, 1.5);
  const double a = (w - gap * (segments - 1)) / segments;
  const double k = std::max(h * 0.42, 8.0);
  const double y = (h - k) * 0.5;
  const double radius = std::min(a * 0.5, 2.5);
  // The gain can take this past the number of segments, which simply lights them all. With 20
  // segments an RMS of 0.5 gives 13.5, so 14 light up.
  const int lit = static_cast<int>(std::ceil(rms * 1.35 * segments));
  for (int j = 0; j < segments; ++j) {
    painter.fillPath(roundedRect(QRectF(j * (gap + a), y, a, k), radius),
                     paletteColor(static_cast<double>(j) / (segments - 1), j < lit ? 0.92 : 0.1));
  }
  // The marker shows the loudest band, not the RMS, and is held 1 inside either edge so that its
  // line is not cut off.
  const double x = std::min(std::max(w * peak, 1.0), w - 1);
  QPainterPath marker;
  marker.moveTo(x, std::max(y - 4, 0.0));
  marker.lineTo(x, std::min(y + k + 4, h));
  strokePath(painter, marker, paletteColor(peak, 0.76), std::max(w / 420, 1.0));
}

void AudioVisualizerCanvas::drawRadialSpectrum(QPainter& painter, QSizeF size, const std::vector<double>& v) const {
  const double w = size.width(), h = size.height();
  const std::size_t n = v.size();
  const double s = std::min(w, h);
  const QPointF centre(w / 2, h / 2);
  const double inner = s * 0.18;
  QPainterPath spokes;
  for (std::size_t k = 0; k < 2 * n; ++k) {
    // The second half of the circle runs through the bands backwards: three bands give 0, 1, 2, 2,
    // 1, 0. The two ends that meet at the top therefore carry the same level and leave no jump.
    const double level = k < n ? v[k] : v[2 * n - 1 - k];
    // Subtracting a quarter turn puts the first spoke at the top; as y grows downward, the
    // following ones go clockwise.
    const double angle = 2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(2 * n) -
                         std::numbers::pi / 2;
    // Together with the inner radius a full spoke reaches 0.46 of the shorter side, just inside
    // the edge. Silent bands keep a stub of 1.5.
    const double length = std::max(s * 0.28 * level, 1.5);
    const QPointF direction(std::cos(angle), std::sin(angle));
    spokes.moveTo(centre + direction * inner);
    spokes.lineTo(centre + direction * (inner + length));
  }
  strokePath(painter, spokes, shading(w, 0.9), std::max(s / 90, 0.8), Qt::RoundCap, Qt::MiterJoin);
  QPainterPath circle;
  circle.addEllipse(centre, inner, inner);
  strokePath(painter, circle, paletteColor(0.5, 0.3), std::max(s / 130, 0.7));
}

}  // namespace Orvanta
