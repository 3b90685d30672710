#include "app/info/todo/TodoCompletionEffect.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/kit/desktop-panels/X11Atoms.h"

namespace Orvanta {

namespace {

// In radians, about 137.5 degrees: turning each index by this much keeps the shards from lining up
// in spokes.
constexpr double goldenAngle = 2.399963229728653;

// The ease-out curve of the position and rotation: a cubic Bézier timing
// curve through (0, 0), (0, 0), (0.58, 1), (1, 1).
double easeOut(double progress) {
  // One axis of the curve, with its ends fixed at 0 and 1; a and b are the two inner control
  // values.
  const auto bezier = [](double a, double b, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
  };
  // The curve gives x and y in terms of t, so t is first found by bisection on x, which rises
  // steadily, and then y is read there. Progress 0.5 gives t of about 0.626 and a result of about
  // 0.685.
  double low = 0, high = 1, t = progress;
  for (int step = 0; step < 40; ++step) {
    t = (low + high) / 2;
    if (bezier(0, 0.58, t) < progress) low = t; else high = t;
  }
  return bezier(0, 1, t);
}

// Linear interpolation between keyframes, holding the end values outside the range; times must
// ascend. With the burst opacities, progress 0.26 lies halfway between 0.2 and 0.32, giving 0.70.
template <std::size_t N>
double keyframed(const std::array<double, N>& values, const std::array<double, N>& times, double progress) {
  if (progress <= times.front()) return values.front();
  for (std::size_t k = 1; k < N; ++k) {
    if (progress <= times[k]) {
      const double span = times[k] - times[k - 1];
      const double f = span > 0 ? (progress - times[k - 1]) / span : 1;
      return values[k - 1] + (values[k] - values[k - 1]) * f;
    }
  }
  return values.back();
}

constexpr std::array<double, 9> burstOpacities{1, 0.95, 0.45, 0.9, 0.3, 0.65, 0.14, 0.38, 0};
constexpr std::array<double, 9> burstOpacityTimes{0, 0.2, 0.32, 0.4, 0.52, 0.61, 0.73, 0.81, 1};

// One burst: the snapshot, the tiles and the 60 Hz repaint. Either a window
// of its own over the screen or a child overlay of the row's window.
class TodoBurstSurface : public QWidget {
 public:
  // Elapsed time counts from construction, so the surface should be shown straight after it is
  // made.
  TodoBurstSurface(QImage snapshot, std::vector<TodoShardTile> tiles, QColor color, QWidget* parent)
      : QWidget(parent), snapshot_(std::move(snapshot)), tiles_(std::move(tiles)), color_(std::move(color)) {
    setObjectName(QStringLiteral("todoBurst"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Integer division makes this 16 ms. The timer only asks for repaints; positions come from
    // clock_, so a late tick skips ahead instead of slowing the flight.
    frames_.setInterval(1000 / 60);
    QObject::connect(&frames_, &QTimer::timeout, this, [this] { update(); });
    clock_.start();
    frames_.start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintTodoShards(painter, tiles_, snapshot_, color_, static_cast<double>(clock_.elapsed()) / 1000.0);
  }

 private:
  QImage snapshot_;
  std::vector<TodoShardTile> tiles_;
  QColor color_;
  QElapsedTimer clock_;
  QTimer frames_;
};

}  // namespace

// A slanted four-sided sliver: a 10 by 10 tile gives (0, 7), (6, 0), (10, 3), (4, 10). It covers
// 46% of the tile, so gaps show between shards from the first frame.
QPainterPath todoShardOutline(const QSizeF& size) {
  const double w = size.width(), h = size.height();
  // Drawn with y up in the tile; flipped into the painter's y down.
  QPainterPath path;
  path.moveTo(0, h - 0.3 * h);
  path.lineTo(0.6 * w, 0);
  path.lineTo(w, h - 0.7 * h);
  path.lineTo(0.4 * w, h);
  path.closeSubpath();
  return path;
}

TodoShardTile todoShardTile(int index, const QRectF& rowRect, const QSizeF& area) {
  TodoShardTile tile;
  tile.column = index % todoShardColumns;
  tile.row = index / todoShardColumns;
  // 127 is prime and exceeds the shard count, so every index gets a different value below 1. Index
  // 31 gives 2282 mod 127 = 123, hence 0.969 and a flight of about 4.27 seconds.
  tile.variation = static_cast<double>((73 * index + 19) % 127) / 127.0;
  const double r = tile.variation;
  tile.duration = 3.2 + 1.1 * r;
  tile.finalRotation = (r - 0.5) * 8;
  tile.tintAlpha = 0.22 + 0.25 * r;
  tile.size = QSizeF(rowRect.width() / todoShardColumns, rowRect.height() / todoShardRows);
  const double w = tile.size.width(), h = tile.size.height();
  // The start is the tile's centre, whereas source is a rectangle measured from the snapshot's
  // top, so row 0 reads from the lowest quarter of the image.
  tile.start = QPointF(rowRect.left() + w * (tile.column + 0.5), rowRect.bottom() - h * (tile.row + 0.5));
  tile.source = QRectF(w * tile.column, h * (todoShardRows - 1 - tile.row), w, h);
  const QPointF centre(area.width() / 2, area.height() / 2);
  const double theta = index * goldenAngle;
  // The square root spreads shards evenly over the area; without it they would crowd towards the
  // centre.
  const double rho = std::sqrt((index + 0.5) / todoShardCount);
  // The spiral is laid out with y up; the painter's y grows downwards.
  const QPointF offset(std::cos(theta) * rho * area.width() * 0.42, -std::sin(theta) * rho * area.height() * 0.38);
  tile.destination = centre + offset;
  const QPointF first = tile.start + 0.3 * (centre - tile.start) + 0.65 * offset;
  // This control point sits back from the destination towards the centre, so a shard arrives still
  // moving outwards.
  const QPointF second(tile.destination.x() - 35 * std::cos(theta), tile.destination.y() + 25 * std::sin(theta));
  tile.flight.moveTo(tile.start);
  tile.flight.cubicTo(first, second, tile.destination);
  return tile;
}

// Position and rotation follow the eased progress, while scale, opacity and shimmer follow plain
// time.
TodoShardState todoShardState(const TodoShardTile& tile, double elapsed) {
  const double progress = std::clamp(tile.duration > 0 ? elapsed / tile.duration : 1.0, 0.0, 1.0);
  const double eased = easeOut(progress);
  TodoShardState state;
  // Paced: equal steps of time cover equal lengths of the path.
  const double along = eased * tile.flight.length();
  state.position = along > 0 ? tile.flight.pointAtPercent(tile.flight.percentAtLength(along)) : tile.start;
  state.rotation = tile.finalRotation * eased;
  state.scale = 1 - 0.45 * progress;
  state.opacity = keyframed(burstOpacities, burstOpacityTimes, progress);
  const double r = tile.variation;
  const std::array<double, 8> shimmerValues{0, 0, 0.8, 0.05, 0.65, 0, 0.45, 0};
  // Variation shifts only the first flash; its peak stays below 0.30, so the times remain
  // ascending before 0.36.
  const std::array<double, 8> shimmerTimes{0, 0.15 + 0.07 * r, 0.23 + 0.07 * r, 0.36, 0.48, 0.62, 0.76, 1};
  state.shimmer = keyframed(shimmerValues, shimmerTimes, progress);
  return state;
}

void paintTodoShards(QPainter& painter, const std::vector<TodoShardTile>& tiles, const QImage& snapshot,
                     const QColor& color, double elapsed) {
  // Source rectangles for drawImage are in image pixels but tile.source is in layout units; at a
  // ratio of 2 both its origin and size must double.
  const double imageScale = snapshot.devicePixelRatio();
  for (const auto& tile : tiles) {
    const auto state = todoShardState(tile, elapsed);
    if (state.opacity <= 0) continue;
    const QSizeF size = tile.size;
    const QPainterPath outline = todoShardOutline(size);
    painter.save();
    painter.translate(state.position);
    // Counter-clockwise as seen on screen.
    painter.rotate(-state.rotation * 180.0 / std::numbers::pi);
    painter.scale(state.scale, state.scale);
    // Moves the origin to the tile's corner after rotating and scaling, so both pivot on the
    // shard's centre. The clip set below is then in tile coordinates.
    painter.translate(-size.width() / 2, -size.height() / 2);
    painter.setOpacity(state.opacity);
    painter.setClipPath(outline);
    QColor tint = color;
    tint.setAlphaF(static_cast<float>(tile.tintAlpha));
    // Painted beneath the snapshot, so the tint shows only where the row's image is transparent.
    painter.fillRect(QRectF(QPointF(0, 0), size), tint);
    const QRectF source(tile.source.topLeft() * imageScale, tile.source.size() * imageScale);
    painter.drawImage(QRectF(QPointF(0, 0), size), snapshot, source);
    if (state.shimmer > 0) {
      painter.setOpacity(state.opacity * state.shimmer);
      painter.fillPath(outline, Qt::white);
    }
    painter.restore();
  }
}

TodoCompletionEffect::TodoCompletionEffect()
    : isComposited(desktopIsComposited), systemReducesMotion(desktopInterfaceDisablesAnimations) {}

TodoCompletionEffect& TodoCompletionEffect::shared() {
  static TodoCompletionEffect effect;
  return effect;
}

std::vector<QWidget*> TodoCompletionEffect::bursts() const {
  std::vector<QWidget*> alive;
  for (const auto& burst : bursts_) {
    if (burst) alive.push_back(burst.data());
  }
  return alive;
}

// Takes the burst off the list, along with any already destroyed, and hides it at once. Deletion
// waits for the event loop because this can run from a timer callback bound to that same widget.
void TodoCompletionEffect::retire(QWidget* burst) {
  std::erase_if(bursts_, [burst](const QPointer<QWidget>& held) { return !held || held.data() == burst; });
  if (burst) {
    burst->hide();
    burst->deleteLater();
  }
}

void TodoCompletionEffect::endAll() {
  // Emptying the list before deleting means it never holds a widget under destruction. Deleting a
  // burst also cancels its pending lifetime timer.
  auto held = std::exchange(bursts_, {});
  for (auto& burst : held) delete burst.data();
}

void TodoCompletionEffect::play(QWidget* row, const QColor& color) {
  if (!row || (systemReducesMotion && systemReducesMotion())) return;
  QWidget* window = row->window();
  if (!window || !window->isVisible() || !row->isVisible() || window->isMinimized()) return;
  QScreen* screen = window->screen();
  if (!screen) return;
  const QRect inWindow(row->mapTo(window, QPoint(0, 0)), row->size());
  // The visible region also catches a row scrolled out of its list, which isVisible still reports
  // as visible.
  if (inWindow.isEmpty() || row->visibleRegion().isEmpty() || !window->rect().intersects(inWindow)) return;
  const QImage snapshot = row->grab().toImage();
  if (snapshot.isNull()) return;

  // Destroyed bursts are dropped first so they don't count towards the limit.
  std::erase_if(bursts_, [](const QPointer<QWidget>& held) { return !held; });
  while (bursts_.size() >= static_cast<std::size_t>(todoBurstLimit)) retire(bursts_.front().data());

  const bool ownWindow = !isComposited || isComposited();
  QRectF area;
  QRectF rowRect;
  if (ownWindow) {
    area = screen->geometry();
    // Global coordinates become surface coordinates: on a screen starting at x = 1920, a row at x
    // = 2000 lands at 80.
    rowRect = QRectF(QPointF(row->mapToGlobal(QPoint(0, 0))) - area.topLeft(), QSizeF(row->size()));
  } else {
    area = window->rect();
    rowRect = inWindow;
  }
  std::vector<TodoShardTile> tiles;
  tiles.reserve(todoShardCount);
  for (int i = 0; i < todoShardCount; ++i) tiles.push_back(todoShardTile(i, rowRect, area.size()));

  TodoBurstSurface* burst = nullptr;
  if (ownWindow) {
    burst = new TodoBurstSurface(snapshot, std::move(tiles), color, nullptr);
    burst->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                          Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    // Needs to be set before the window is first shown, or the area around the shards may not be
    // see-through.
    burst->setAttribute(Qt::WA_TranslucentBackground);
    burst->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    burst->setGeometry(area.toRect());
  } else {
    burst = new TodoBurstSurface(snapshot, std::move(tiles), color, window);
    burst->setGeometry(window->rect());
  }
  bursts_.emplace_back(burst);
  burst->show();
  burst->raise();
  // The burst is the timer's context object, so destroying it earlier cancels the call.
  QTimer::singleShot(static_cast<int>(todoBurstLifetimeSeconds * 1000), burst, [this, held = QPointer<QWidget>(burst)] {
    if (held) retire(held.data());
  });
}

}  // namespace Orvanta
