#pragma once
// One frame of the animated wallpaper as a list of primitives, drawn in
// order: paths filled (non-zero rule) or stroked with a solid colour or a
// gradient. The scenes build frames; the painter draws them; tests read
// them. Colours mix in sRGB. Plain values; any thread.
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <variant>
#include <vector>

namespace Orvanta {

// Hue, saturation, brightness and opacity in 0...1; a negative hue wraps up
// by one and every part is clamped, so any scene arithmetic gives a colour.
QColor wallpaperColor(double hue, double saturation, double brightness, double opacity);
QColor withOpacityFactor(QColor color, double factor);

struct WallpaperGradient {
  enum class Kind { linear, radial };
  Kind kind = Kind::linear;
  std::vector<QColor> stops;  // evenly spaced
  QPointF start, end;         // linear: from start to end; radial: centre in start
  double startRadius = 0, endRadius = 0;
  friend bool operator==(const WallpaperGradient&, const WallpaperGradient&) = default;
};

struct WallpaperPrimitive {
  enum class Operation { fill, stroke };
  // Round: round caps and joins; plain: flat caps and mitre joins.
  enum class Ends { round, plain, roundCapsMitreJoins };

  QPainterPath path;
  std::variant<QColor, WallpaperGradient> paint;
  Operation operation = Operation::fill;
  double lineWidth = 1;
  Ends ends = Ends::round;

  friend bool operator==(const WallpaperPrimitive&, const WallpaperPrimitive&) = default;
};

struct WallpaperFrame {
  std::vector<WallpaperPrimitive> primitives;
  double opacity = 1;  // multiplies every primitive
  // Below 1, the frame may be drawn at that fraction of the pixels and
  // stretched: for soft gradients, whose edges a blur does not change.
  double resolution = 1;

  void fill(QPainterPath path, std::variant<QColor, WallpaperGradient> paint);
  void stroke(QPainterPath path, std::variant<QColor, WallpaperGradient> paint, double width,
              WallpaperPrimitive::Ends ends = WallpaperPrimitive::Ends::round);

  friend bool operator==(const WallpaperFrame&, const WallpaperFrame&) = default;
};

// The colour of the frame's first primitive where it is a solid fill of a
// rectangle covering all of `canvas` (in the frame's coordinates): a
// background, which a target may take as its clear colour.
std::optional<QColor> wallpaperFrameBackground(const WallpaperFrame& frame, const QRectF& canvas);
// The premultiplied pixel (8 bits a channel) a target the frame is drawn
// on is cleared to: its background's at the frame's opacity, or clear.
QRgb wallpaperFrameClearPixel(const WallpaperFrame& frame, const QRectF& canvas);
// The frame covers every pixel of `canvas` opaquely (its background does).
bool isOpaqueWallpaperFrame(const WallpaperFrame& frame, const QRectF& canvas);

// Where the frame's paint may fall, in its coordinates: every path's
// control points grown by its stroke's reach (mitres at their limit); null
// for no paint. The smoothing's fringe lies outside.
QRectF wallpaperFrameBounds(const WallpaperFrame& frame);

// Draws the frame over what the painter already holds, antialiased.
void paintWallpaperFrame(QPainter& painter, const WallpaperFrame& frame);
// Clears the painter's target to transparent and draws the frame: the way
// a layer of its own starts each frame, cheaper than a clear and a draw.
void paintWallpaperFrameOnClear(QPainter& painter, const WallpaperFrame& frame);

}  // namespace Orvanta
