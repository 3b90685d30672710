/*
 * Shows the generated visualizer as a stream of pictures painted off the main thread. A timer
 * exists just while the view may animate; each tick, or a change to a still view, calls redraw,
 * which has prepare advance the visualizer state and pack copies of it into a drawing function. A
 * pool thread runs that function into an image and posts it back to showPicture, and paintEvent
 * draws the latest image that has arrived. One frame is in flight at a time, tracked by drawing_,
 * with drawAgain_ remembering a request made meanwhile.
 */
#include "app/synth/visualizers/SynthGeneratedVisualizerView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDateTime>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "app/terrain/AnimatedWallpaperRenderer.h"
#include "app/synth/visualizers/SynthInstrumentGlyph.h"
#include "app/synth/visualizers/SynthVisualizerEnvironment.h"
#include "app/synth/visualizers/SynthVisualizerVisibilityProbe.h"

namespace Orvanta {

namespace {

// Debug lines name each start and stop of the frames, for a desktop run
// to follow ("orvanta.synth.visualizer.debug=true").
Q_LOGGING_CATEGORY(visualizerLog, "orvanta.synth.visualizer", QtWarningMsg)

constexpr double fallbackHue = 0.58;
constexpr double fallbackOpacity = 0.24;
constexpr double fallbackElevation = 0.58;
constexpr double fallbackTilt = 0.52;
// Cells along each side: 18 make 19 by 19 points and 324 quads.
constexpr int fallbackDetail = 18;

// Terrain is drawn at least 480 high and centred, so a short view shows its middle band instead of
// a squashed whole: a view 200 high shifts it up by 140.
double liftedHeight(double height) { return std::max(height, 480.0); }

// The drawing is decoration: assistive technology passes over it.
class HiddenVisualizerAccessible final : public QAccessibleWidget {
 public:
  explicit HiddenVisualizerAccessible(QWidget* view) : QAccessibleWidget(view, QAccessible::NoRole) {}
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.invisible = true;
    return state;
  }
};

// Qt asks this for objects of other classes too; a null result leaves them to their usual
// interface.
QAccessibleInterface* visualizerAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String("Orvanta::SynthGeneratedVisualizerView") || !object || !object->isWidgetType())
    return nullptr;
  return new HiddenVisualizerAccessible(static_cast<QWidget*>(object));
}

// Holds a null image and an empty rectangle when the frame drew nothing.
struct FramePicture {
  QImage image;  // the part of the view the frame covers
  QRect at;
};

// Runs on a thread of the global pool: the raster engine splits large fills
// over that pool only when called from outside it, and a frame's thousands
// of small spans cost more in handing over than in filling.
FramePicture drawFrame(const SynthGeneratedVisualizerView::Drawing& drawing, const QSize& size) {
  // The picture is soft: frames are drawn at half size and scaled up, a
  // quarter of the pixels to fill on the CPU.
  QImage reduced(QSize((size.width() + 1) / 2, (size.height() + 1) / 2), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and the search for the covered box below relies on
  // untouched ones being transparent.
  reduced.fill(Qt::transparent);
  if (drawing) {
    QPainter painter(&reduced);
    // Lets the drawing work in the view's own coordinates although the image has half the size.
    painter.scale(0.5, 0.5);
    drawing(painter);
  }
  // Only the part the picture covers is kept and repainted, so the widgets
  // over the rest of the view are left alone; a pixel of margin for the
  // scaling.
  const QRect box = synthPictureBox(reduced);
  if (box.isEmpty()) return {};
  // Doubled back to view pixels, with two more on each side: a box at x 10, 5 wide, becomes x 18,
  // 14 wide. The intersection keeps the margin inside the view.
  const QRect at = QRect(box.x() * 2 - 2, box.y() * 2 - 2, box.width() * 2 + 4, box.height() * 2 + 4)
                       .intersected(QRect(QPoint(), size));
  QImage image(at.size(), QImage::Format_ARGB32_Premultiplied);
  {
    // The scaled picture covers every pixel, so nothing is cleared first.
    QPainter painter(&image);
    // Replaces the undefined pixels of the new image; the default mode would blend with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The whole picture is scaled and then shifted, so the cut-out part lines up with the view
    // just as a full-size image would.
    painter.translate(-at.topLeft());
    painter.drawImage(QRect(QPoint(), size), reduced);
  }
  return {std::move(image), at};
}

}  // namespace

// Draws a slowly turning height map for a sound without a source. Points are turned and projected
// once, then used for both the filled cells and the grid lines. At 0.34 radians a second, a full
// turn takes about 18.5 s.
void drawSynthFallbackTerrain(QPainter& painter, const QSizeF& size, const FractalTerrainHeightMap& base,
                              double elapsed) {
  using namespace AnimatedWallpaperRenderer;
  const double width = size.width(), height = size.height();
  const double angle = 0.34 * elapsed;
  const double s = std::sin(angle), c = std::cos(angle);
  const double scale = 0.285 * std::min(width, height);
  const double x0 = width / 2, y0 = 0.53 * height;
  constexpr int stride = fallbackDetail + 1;
  std::vector<ProjectedTerrainPoint> points;
  points.reserve(stride * stride);
  for (int row = 0; row < stride; ++row) {
    const double v = static_cast<double>(row) / fallbackDetail;
    for (int column = 0; column < stride; ++column) {
      const double u = static_cast<double>(column) / fallbackDetail;
      const double x = 2 * u - 1, z = 2 * v - 1;
      const double rx = c * x - s * z, rz = c * z + s * x;
      const double h = base.sample(u, v);
      // Depth is flattened by the tilt, and height is subtracted because y grows downwards. In an
      // 800 by 600 area the scale is 171, so a height of 1 lifts a point by about 46 pixels.
      points.push_back({{x0 + scale * rx, y0 + fallbackTilt * scale * rz - 0.46 * fallbackElevation * scale * h}, rz, h});
    }
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  for (const TerrainCellIndex& cell : terrainCellOrder(points, fallbackDetail)) {
    // The corners are taken in order round the cell, so the outline does not cross itself: cell 20
    // uses points 20, 21, 40 and 39.
    const int i = cell.topLeft;
    const auto& p0 = points[static_cast<std::size_t>(i)];
    const auto& p1 = points[static_cast<std::size_t>(i + 1)];
    const auto& p2 = points[static_cast<std::size_t>(i + stride + 1)];
    const auto& p3 = points[static_cast<std::size_t>(i + stride)];
    const double t =
        std::clamp((p0.elevation + p1.elevation + p2.elevation + p3.elevation) / 4 * 0.5 + 0.5, 0.0, 1.0);
    // The height differences across the two diagonals stand in for a light direction. A flat cell
    // gets 0.55, which adds 0.066 to its brightness.
    const double lit = 0.55 + 0.34 * (p0.elevation - p2.elevation) + 0.16 * (p1.elevation - p3.elevation);
    const double hue = std::fmod(1 + fallbackHue + 0.1 * (t - 0.5), 1.0);
    const double b = lit >= 0 ? 0.12 * std::min(lit, 1.0) : 0;
    painter.setBrush(QColor::fromHsvF(static_cast<float>(hue), static_cast<float>(0.28 + 0.18 * t),
                                      static_cast<float>(std::min(1.0, 0.6 + 0.2 * t + b)),
                                      static_cast<float>(fallbackOpacity * 0.7)));
    const QPolygonF quad{QPointF(p0.position.x, p0.position.y), QPointF(p1.position.x, p1.position.y),
                         QPointF(p2.position.x, p2.position.y), QPointF(p3.position.x, p3.position.y)};
    painter.drawPolygon(quad, Qt::WindingFill);
  }
  // The first pass adds a line along each row and the second one along each column, all in a
  // single path.
  QPainterPath grid;
  for (int row = 0; row < stride; ++row)
    for (int column = 0; column < stride; ++column) {
      const auto& point = points[static_cast<std::size_t>(row * stride + column)].position;
      if (column == 0) grid.moveTo(point.x, point.y);
      else grid.lineTo(point.x, point.y);
    }
  for (int column = 0; column < stride; ++column)
    for (int row = 0; row < stride; ++row) {
      const auto& point = points[static_cast<std::size_t>(row * stride + column)].position;
      if (row == 0) grid.moveTo(point.x, point.y);
      else grid.lineTo(point.x, point.y);
    }
  QPen pen(QColor::fromHsvF(static_cast<float>(fallbackHue), 0.24f, 1.0f, static_cast<float>(fallbackOpacity * 0.48)),
           0.55, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  pen.setMiterLimit(10);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(pen);
  painter.drawPath(grid);
  painter.restore();
}

// Finds the smallest rectangle holding every pixel that is not fully transparent, or an empty one
// if there is none. Rows are read as QRgb, so the image needs a 32-bit format with alpha in the
// top byte.
QRect synthPictureBox(const QImage& picture) {
  int top = picture.height(), bottom = -1, left = picture.width(), right = -1;
  for (int y = 0; y < picture.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    int first = 0;
    while (first < picture.width() && qAlpha(row[first]) == 0) ++first;
    if (first == picture.width()) continue;
    // The scan from the right needs no further bounds check, as it stops at the latest at the
    // pixel found from the left.
    int last = picture.width() - 1;
    while (last > first && qAlpha(row[last]) == 0) --last;
    top = std::min(top, y);
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  if (bottom < 0) return {};
  // This QRect constructor includes both corners, so a single pixel gives a 1 by 1 box.
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Shared by the view and its frames in flight, so it outlives the view while a frame still needs
// it. The mutex guards the pointer, which is null once the view is gone.
struct SynthGeneratedVisualizerView::FrameReturn {
  explicit FrameReturn(SynthGeneratedVisualizerView* shown) : view(shown) {}
  std::mutex mutex;
  SynthGeneratedVisualizerView* view;
};

SynthGeneratedVisualizerView::SynthGeneratedVisualizerView(SynthesizerService& synthesizer, bool dark,
                                                           double intensity, std::optional<bool> viewportVisible,
                                                           QWidget* parent)
    : QWidget(parent),
      frameReturn_(std::make_shared<FrameReturn>(this)),
      synthesizer_(synthesizer),
      dark_(dark),
      intensity_(intensity),
      viewportVisible_(viewportVisible),
      baseTerrain_(std::make_shared<const FractalTerrainHeightMap>(synthTerrainSeed, 0.55)),
      started_(SynthVisualizerEnvironment::shared().clock().uptime()) {
  // A static initializer, so the factory is installed once however many views are made.
  [[maybe_unused]] static const bool accessibleInstalled = (QAccessible::installFactory(visualizerAccessible), true);
  setObjectName(QStringLiteral("synthGeneratedVisualizer"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(QString());
  probe_ = new SynthVisualizerVisibilityProbe(*this, [this](bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    refreshGate();
  });
  auto& environment = SynthVisualizerEnvironment::shared();
  // Each signal here and below stands for a condition that isAnimating reads. A new condition
  // there needs its own connection, or the timer will not follow it.
  for (auto signal : {&SynthVisualizerEnvironment::activityChanged, &SynthVisualizerEnvironment::reducesMotionChanged})
    connect(&environment, signal, this, &SynthGeneratedVisualizerView::refreshGate);
  for (auto signal : {&SynthesizerService::isActiveChanged, &SynthesizerService::expandedFeaturesActiveChanged,
                      &SynthesizerService::showsTracksChanged})
    connect(&synthesizer_, signal, this, &SynthGeneratedVisualizerView::refreshGate);
  // refreshGate returns early when the timer need not change, so the explicit redraw is what
  // brings the new mode into view.
  connect(&synthesizer_, &SynthesizerService::generatedVisualizerChanged, this, [this] {
    resetClocks();
    refreshGate();
    redraw();
  });
  // A still frame follows the sound; a running one redraws anyway.
  for (auto signal : {&SynthesizerService::soundChanged, &SynthesizerService::abstractExpressionChanged})
    connect(&synthesizer_, signal, this, [this] {
      if (!timer_) redraw();
    });
  connect(&synthesizer_.soundDesigner(), &SynthInstrumentDesigner::changed, this, [this] {
    if (!timer_) redraw();
  });
  refreshGate();
}

SynthGeneratedVisualizerView::~SynthGeneratedVisualizerView() {
  // A frame being handed back holds the lock until it is posted; a posted
  // one is dropped with the view.
  const std::lock_guard lock(frameReturn_->mutex);
  // Frames still being painted find the null pointer and drop their picture.
  frameReturn_->view = nullptr;
}

void SynthGeneratedVisualizerView::setDark(bool dark) {
  if (dark_ == dark) return;
  dark_ = dark;
  redraw();
}

// A viewport visibility given at construction overrides what the probe reports.
bool SynthGeneratedVisualizerView::isAnimating() const {
  const auto& environment = SynthVisualizerEnvironment::shared();
  return viewportVisible_.value_or(visible_) && environment.isAwake() && environment.isSessionActive() &&
         !environment.reducesMotion() && synthesizer_.isActive() && synthesizer_.expandedFeaturesActive() &&
         !synthesizer_.showsTracks() && synthesizer_.generatedVisualizer() != SynthGeneratedVisualizer::off;
}

bool SynthGeneratedVisualizerView::hasRunningTimer() const { return timer_ && timer_->isActive(); }

void SynthGeneratedVisualizerView::resetClocks() {
  terrain_.resetClock();
  abstract_.reset();
}

void SynthGeneratedVisualizerView::refreshGate() {
  const bool animating = isAnimating();
  // The existence of the timer is the record of whether the view animates, so nothing happens
  // unless that changes.
  if (animating == static_cast<bool>(timer_)) return;
  if (animating) {
    timer_ = std::make_unique<QTimer>();
    timer_->setTimerType(Qt::PreciseTimer);
    // Integer division gives 33 ms, slightly more than 30 frames a second.
    timer_->setInterval(1000 / 30);
    connect(timer_.get(), &QTimer::timeout, this, [this] { redraw(); });
    timer_->start();
    qCDebug(visualizerLog) << "frames started";
  } else {
    timer_.reset();
    // Forgets the last frame time, so a restart does not count the pause as animation.
    resetClocks();
    qCDebug(visualizerLog) << "frames stopped";
  }
  // Comes after the timer change, because drawPicture takes a missing timer to mean a still frame.
  // Stopping therefore replaces the last moving frame with a still one.
  redraw();
}

void SynthGeneratedVisualizerView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  resetClocks();
}

void SynthGeneratedVisualizerView::redraw() {
  // Cleared before the early return, so a request made while the view is hidden is met by its next
  // paint event.
  drawn_ = false;
  if (!isVisible() || width() <= 0 || height() <= 0) return;
  drawPicture();
}

void SynthGeneratedVisualizerView::drawPicture() {
  drawn_ = true;
  // One frame at a time: a slow one makes the next wait, not pile up.
  if (drawing_) {
    // Several requests during one frame collapse into a single further one, which showPicture
    // starts.
    drawAgain_ = true;
    return;
  }
  const bool still = !timer_;
  const double date = still ? 0 : SynthVisualizerEnvironment::shared().clock().uptime();
  drawing_ = true;
  // prepare runs here, on the calling thread, while the lambda is being built. The pool thread
  // gets only the finished drawing, so it does not read the view's state while that changes.
  QThreadPool::globalInstance()->start(
      [back = frameReturn_, drawing = prepare(size(), still, date), size = size()] {
        const FramePicture picture = drawFrame(drawing, size);
        const std::lock_guard lock(back->mutex);
        // Checked and posted under one lock, so the view cannot be destroyed in between.
        if (!back->view) return;
        QMetaObject::invokeMethod(
            back->view, [view = back->view, picture] { view->showPicture(picture.image, picture.at); },
            Qt::QueuedConnection);
      });
}

void SynthGeneratedVisualizerView::showPicture(QImage picture, const QRect& at) {
  // Has to run for each frame, even an empty one, and before the redraw below; while drawing_ is
  // set, no new frame starts.
  drawing_ = false;
  picture_ = std::move(picture);
  shownAt_ = at;
  ++framesDrawn_;
  // Repaints the previous picture's area along with the new one's, or remains of a larger or moved
  // picture would stay on screen.
  update(shownAt_.united(std::exchange(lastShownAt_, shownAt_)));
  if (std::exchange(drawAgain_, false)) redraw();
}

void SynthGeneratedVisualizerView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  drawn_ = false;
  // Makes the next picture repaint the whole view, as the old area no longer fits the new size.
  lastShownAt_ = rect();
}

void SynthGeneratedVisualizerView::paintEvent(QPaintEvent*) {
  // A picture asked for here is shown when it arrives; the last one meanwhile.
  if (!drawn_) drawPicture();
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(shownAt_.topLeft(), picture_);
}

// Draws at once on the caller's painter, without the pool or the half-size image, but advances the
// same state as the view's own frames.
void SynthGeneratedVisualizerView::render(QPainter& painter, const QSizeF& size, bool still, double date) {
  if (const Drawing drawing = prepare(size, still, date)) drawing(painter);
}

// Brings the visualizer state up to date and returns a function that paints it later. The function
// holds copies or shared constant data, so it can run on another thread while the next frame is
// prepared. It is empty when the mode is off or the size has no area.
SynthGeneratedVisualizerView::Drawing SynthGeneratedVisualizerView::prepare(const QSizeF& size, bool still,
                                                                            double date) {
  const auto mode = synthesizer_.generatedVisualizer();
  if (mode == SynthGeneratedVisualizer::off || !(size.width() > 0) || !(size.height() > 0)) return {};
  static const SynthVisualFrame silent;
  // A still picture uses a silent frame and zero elapsed time, so it does not depend on when it is
  // asked for.
  const SynthVisualFrame& frame = still ? silent : synthesizer_.visualFrame();
  const double elapsed = still ? 0 : date - started_;
  const auto& design = synthesizer_.soundDesign();
  const auto& designer = synthesizer_.soundDesigner();
  const std::span<const float> peaks(designer.samplePeaks());
  const SynthGenerationStamp generation = designer.generationTime();
  const double lifted = liftedHeight(size.height());
  // Lifted terrain can be taller than the view, so each drawing is clipped to the view's size.
  const auto clipped = [size](auto draw) {
    return [size, draw = std::move(draw)](QPainter& painter) {
      painter.setClipRect(QRectF(QPointF(0, 0), size));
      draw(painter);
    };
  };
  // Without a source there is no profile to build: terrain mode falls back to the height map, and
  // any other mode to the instrument glyph.
  if (!design || !design->source) {
    if (mode == SynthGeneratedVisualizer::terrain)
      return clipped([size, lifted, base = baseTerrain_, elapsed](QPainter& painter) {
        painter.save();
        painter.translate(0, (size.height() - lifted) / 2);
        drawSynthFallbackTerrain(painter, QSizeF(size.width(), lifted), *base, elapsed);
        painter.restore();
      });
    return clipped([size, instrument = synthesizer_.instrument(), frame, elapsed, intensity = intensity_,
                    dark = dark_](QPainter& painter) {
      drawInstrumentGlyph(painter, size, instrument, frame, elapsed, intensity,
                          dark ? QColor(Qt::white) : QColor(Qt::black), QColor(Qt::cyan));
    });
  }
  if (mode == SynthGeneratedVisualizer::abstract) {
    abstract_.update(*design, synthesizer_.abstractExpression(), peaks, generation, synthesizer_.brightness(),
                     synthesizer_.motion());
    // Follows update on purpose: update may begin a fade to a new profile, and reset ends it so
    // the still picture shows that profile alone.
    if (still) abstract_.reset();
    else abstract_.advance(date, frame);
    std::optional<double> age;
    // The stamp is in milliseconds of wall-clock time, unlike date, which comes from the uptime
    // clock.
    if (generation) age = static_cast<double>(QDateTime::currentMSecsSinceEpoch() - *generation) / 1000;
    return clipped([size, state = abstract_, intensity = intensity_, dark = dark_, still, age](QPainter& painter) {
      state.draw(painter, size, intensity, dark, still, age);
    });
  }
  // Same order as for the abstract mode: first the new input, then either a reset for a still
  // picture or a step to this frame's time.
  terrain_.update(*design, peaks, generation, *baseTerrain_, nullptr, elapsed, synthesizer_.brightness());
  if (still) terrain_.resetClock();
  else terrain_.advance(date, frame);
  return clipped([size, lifted, state = terrain_, still, intensity = intensity_](QPainter& painter) {
    painter.save();
    painter.translate(0, (size.height() - lifted) / 2);
    state.draw(painter, QSizeF(size.width(), lifted), still, nullptr, std::nullopt, intensity);
    painter.restore();
  });
}

}  // namespace Orvanta
