/*
 * Collects a frame's paths and paints as plain primitives, then replays them in order onto a
 * QPainter. Painting first folds the frame's opacity into the painter's, tries the
 * reduced-resolution OpenGL route when the resolution is below 1, and otherwise walks the list,
 * handing runs to the OpenGL pass and drawing with QPainter whatever that pass declines. The
 * background check recognises a first primitive that can serve as a clear colour. The clear pixel,
 * the opacity test and the painting that starts with a clear all rest on it, so they agree on what
 * counts as a background.
 */
#include "app/shell/wallpapers/views/WallpaperFrame.h"

#include <QBrush>
#include <QLinearGradient>
#include <QPen>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <span>

#include "app/shell/wallpapers/views/WallpaperOpenGLPass.h"
#include "app/shell/wallpapers/views/WallpaperTriangles.h"

namespace Orvanta {

namespace {

// NaN and infinities become 0, so a broken opacity hides the paint; clamp alone would let NaN
// through.
double unit(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0; }

QBrush brushFor(const std::variant<QColor, WallpaperGradient>& paint) {
  if (const auto* color = std::get_if<QColor>(&paint)) return QBrush(*color);
  const auto& gradient = std::get<WallpaperGradient>(paint);
  QGradientStops stops;
  const auto count = gradient.stops.size();
  // Spreads the stops evenly over 0...1: three land at 0, 0.5 and 1. A single stop goes to 0,
  // which avoids dividing by zero.
  for (std::size_t i = 0; i < count; ++i)
    stops.append({count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0.0, gradient.stops[i]});
  if (gradient.kind == WallpaperGradient::Kind::linear) {
    QLinearGradient linear(gradient.start, gradient.end);
    linear.setStops(stops);
    return QBrush(linear);
  }
  // A start radius above 0 is the focal ring; the scenes start every radial
  // gradient at its centre.
  QRadialGradient radial(gradient.start, std::max(gradient.endRadius, 0.001));
  radial.setStops(stops);
  return QBrush(radial);
}

}  // namespace

QColor wallpaperColor(double hue, double saturation, double brightness, double opacity) {
  double h = std::isfinite(hue) ? std::fmod(hue, 1.0) : 0.0;
  // fmod keeps the sign of its input, so a hue of -1.25 comes out as -0.25 and is lifted to 0.75.
  if (h < 0) h += 1;
  return QColor::fromHsvF(static_cast<float>(h), static_cast<float>(unit(saturation)),
                          static_cast<float>(unit(brightness)), static_cast<float>(unit(opacity)));
}

QColor withOpacityFactor(QColor color, double factor) {
  color.setAlphaF(static_cast<float>(unit(color.alphaF() * factor)));
  return color;
}

void WallpaperFrame::fill(QPainterPath path, std::variant<QColor, WallpaperGradient> paint) {
  // Setting a rule on an empty path would give it a stray move to the origin.
  if (!path.isEmpty()) path.setFillRule(Qt::WindingFill);
  // Fills carry a fixed width and ends because the defaulted equality compares these fields too.
  primitives.push_back({std::move(path), std::move(paint), WallpaperPrimitive::Operation::fill, 0,
                        WallpaperPrimitive::Ends::round});
}

void WallpaperFrame::stroke(QPainterPath path, std::variant<QColor, WallpaperGradient> paint, double width,
                            WallpaperPrimitive::Ends ends) {
  primitives.push_back({std::move(path), std::move(paint), WallpaperPrimitive::Operation::stroke, width, ends});
}

namespace {

void paintPrimitives(QPainter& painter, std::span<const WallpaperPrimitive> primitives) {
  for (std::size_t index = 0; index < primitives.size(); ++index) {
    // The pass returns how many leading primitives it dealt with. The opacity is passed along
    // because native drawing bypasses the painter's own. On 0, this one primitive goes through
    // QPainter and the pass is tried again from the next.
    if (const std::size_t drawn = drawWallpaperPrimitives(painter, primitives.subspan(index), painter.opacity())) {
      // The loop adds the last one: at index 2 with 3 drawn, this gives 4 and the next round
      // starts at 5.
      index += drawn - 1;
      continue;
    }
    const auto& primitive = primitives[index];
    if (primitive.path.isEmpty()) continue;
    if (primitive.operation == WallpaperPrimitive::Operation::fill) {
      painter.fillPath(primitive.path, brushFor(primitive.paint));
      continue;
    }
    QPen pen(brushFor(primitive.paint), primitive.lineWidth);
    pen.setMiterLimit(wallpaperMiterLimit);
    switch (primitive.ends) {
      case WallpaperPrimitive::Ends::round:
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        break;
      case WallpaperPrimitive::Ends::plain:
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        break;
      case WallpaperPrimitive::Ends::roundCapsMitreJoins:
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    }
    painter.strokePath(primitive.path, pen);
  }
}

// The painter's state for a frame; restored on leaving.
class FrameState {
 public:
  FrameState(QPainter& painter, const WallpaperFrame& frame) : painter_(painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Multiplies rather than replaces: a painter at 0.5 and a frame at 0.5 give 0.25. Code that
    // reads the painter's opacity for this frame must therefore run after this object is built.
    painter.setOpacity(painter.opacity() * unit(frame.opacity));
  }
  ~FrameState() { painter_.restore(); }
  FrameState(const FrameState&) = delete;
  FrameState& operator=(const FrameState&) = delete;

 private:
  QPainter& painter_;
};

}  // namespace

std::optional<QColor> wallpaperFrameBackground(const WallpaperFrame& frame, const QRectF& canvas) {
  if (frame.primitives.empty()) return std::nullopt;
  const WallpaperPrimitive& first = frame.primitives.front();
  const auto* color = std::get_if<QColor>(&first.paint);
  if (!color || first.operation != WallpaperPrimitive::Operation::fill) return std::nullopt;
  const QRectF bounds = first.path.boundingRect();
  QPainterPath rectangle;
  rectangle.addRect(bounds);
  // Path equality includes the fill rule, and fill() sets winding while a new path starts as
  // odd-even; without this copy no such background would match.
  rectangle.setFillRule(first.path.fillRule());
  if (first.path != rectangle || !bounds.contains(canvas)) return std::nullopt;
  return *color;
}

QRgb wallpaperFrameClearPixel(const WallpaperFrame& frame, const QRectF& canvas) {
  const std::optional<QColor> background = wallpaperFrameBackground(frame, canvas);
  // Zero is the fully transparent pixel.
  if (!background) return 0;
  // As the clear takes it (`clearWallpaperTarget`): floats, rounded once.
  const QColor color = withOpacityFactor(background->toRgb(), unit(frame.opacity));
  const double alpha = color.alphaF();
  const auto byte = [](double value) { return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
  // An opaque white background at a frame opacity of 0.5 gives 128 in all four channels.
  return qRgba(byte(color.redF() * alpha), byte(color.greenF() * alpha), byte(color.blueF() * alpha), byte(alpha));
}

bool isOpaqueWallpaperFrame(const WallpaperFrame& frame, const QRectF& canvas) {
  const std::optional<QColor> background = wallpaperFrameBackground(frame, canvas);
  // The background alone decides, since source-over paint on an opaque pixel leaves it opaque.
  return background && background->alpha() == 255 && unit(frame.opacity) >= 1;
}

QRectF wallpaperFrameBounds(const WallpaperFrame& frame) {
  QRectF bounds;
  for (const WallpaperPrimitive& primitive : frame.primitives) {
    if (primitive.path.isEmpty()) continue;
    double reach = 0;
    if (primitive.operation == WallpaperPrimitive::Operation::stroke) {
      const double half = std::abs(primitive.lineWidth) / 2;
      // Qt counts the mitre limit in pen widths, hence twice the half width. A round stroke of
      // width 3 reaches 1.5.
      reach = primitive.ends == WallpaperPrimitive::Ends::round ? half : 2 * wallpaperMiterLimit * half;
    }
    // The control points enclose their curve, so this box may be larger than the path but not
    // smaller.
    const QRectF own = primitive.path.controlPointRect().adjusted(-reach, -reach, reach, reach);
    bounds = bounds.isNull() ? own : bounds.united(own);
  }
  return bounds;
}

void paintWallpaperFrame(QPainter& painter, const WallpaperFrame& frame) {
  const FrameState state(painter, frame);
  // A false return comes before anything is drawn, so the full-size route can start afresh.
  if (frame.resolution < 1 &&
      drawWallpaperPrimitivesScaled(painter, frame.primitives, painter.opacity(), frame.resolution, false))
    return;
  paintPrimitives(painter, frame.primitives);
}

void paintWallpaperFrameOnClear(QPainter& painter, const WallpaperFrame& frame) {
  const FrameState state(painter, frame);
  // With true, the stretched picture overwrites the target without blending, so no clear is needed
  // first.
  if (frame.resolution < 1 &&
      drawWallpaperPrimitivesScaled(painter, frame.primitives, painter.opacity(), frame.resolution, true))
    return;
  // A background over the whole canvas is the clear's colour: a software
  // renderer clears a target far faster than it shades a screen of fragments.
  const QRectF canvas(0, 0, painter.device()->width(), painter.device()->height());
  // The check works in frame coordinates, so the canvas is mapped back: at a scale of 2, a 200 by
  // 100 canvas becomes 100 by 50. A transform without an inverse gives no background.
  const std::optional<QColor> background =
      painter.transform().isInvertible()
          ? wallpaperFrameBackground(frame, painter.transform().inverted().mapRect(canvas))
          : std::nullopt;
  std::span<const WallpaperPrimitive> primitives = frame.primitives;
  // The painter's opacity already includes the frame's. Once the clear has laid the background
  // down, it must leave the list: a half-transparent one painted again would reach an alpha of
  // 0.75.
  if (background && clearWallpaperTarget(painter, withOpacityFactor(*background, painter.opacity()))) {
    primitives = primitives.subspan(1);
  } else if (!clearWallpaperTarget(painter, Qt::transparent)) {
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(canvas, Qt::transparent);
    painter.restore();
  }
  paintPrimitives(painter, primitives);
}

}  // namespace Orvanta
