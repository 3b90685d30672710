/*
 * Builds the outline of the Moon's lit part and paints the layers around it. A widget keeps the
 * last illumination, direction and ink, schedules a repaint when one of them changes, and hands
 * them to the free painting function, which can serve other painters too. Layers go from back to
 * front: shadow, dark disc, lit part, craters, rim, glow.
 */
#include "app/info/astronomy/views/MoonPhaseGraphic.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "app/kit/controls/ContentShadow.h"

namespace Orvanta {

QPainterPath moonIlluminatedPath(const QRectF& rect, double illumination, bool isWaxing) {
  const double r = std::min(rect.width(), rect.height()) / 2;
  const QPointF c = rect.center();
  const double s = isWaxing ? 1 : -1;
  // The clamp alone would let not-a-number through, since its comparisons are false, and spoil
  // every point of the path.
  const double i = std::isnan(illumination) ? 0 : std::clamp(illumination, 0.0, 1.0);
  // k is the terminator's half-width as a share of the radius, signed. Illumination 0.75 with a
  // radius of 20 gives k = 0.5, so the terminator bulges 10 points past the centre; 0.5 gives a
  // straight line, and 0 folds it back onto the limb with no area.
  const double k = 2 * i - 1;
  QPainterPath path;
  path.moveTo(c.x(), c.y() - r);
  auto angle = [](int j) { return j / 72.0 * std::numbers::pi - std::numbers::pi / 2; };
  for (int j = 1; j <= 72; ++j) path.lineTo(c.x() + s * r * std::cos(angle(j)), c.y() + r * std::sin(angle(j)));
  for (int j = 72; j >= 0; --j) path.lineTo(c.x() - s * k * r * std::cos(angle(j)), c.y() + r * std::sin(angle(j)));
  path.closeSubpath();
  return path;
}

void paintMoonPhase(QPainter& painter, const QRectF& frame, double illumination,
                    KestrelwoodCore::LunarDirection direction, const QColor& ink) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = frame.adjusted(2, 2, -2, -2);
  const double side = std::min(area.width(), area.height());
  const QRectF disc(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
  const bool waxing = direction == KestrelwoodCore::LunarDirection::waxing;

  // The stack's shadow: the disc in ink, softened by a radius of 4 points.
  QPainterPath round;
  round.addEllipse(disc);
  QColor shade = ink;
  shade.setAlphaF(0.12);
  drawBlurredShape(painter, round, std::nullopt, shade, 2.0);

  // The gradient starts at the corner of the disc's bounding box and its radius is in points, so
  // it doesn't grow with the disc; beyond 48 points the last colour continues.
  QRadialGradient dark(disc.topLeft(), 48, disc.topLeft());
  dark.setColorAt(2.0 / 48, QColor::fromRgbF(0.24f, 0.25f, 0.27f));
  dark.setColorAt(1, QColor::fromRgbF(0.055f, 0.06f, 0.075f));
  painter.setPen(Qt::NoPen);
  painter.setBrush(dark);
  painter.drawEllipse(disc);

  const QPainterPath lit = moonIlluminatedPath(disc, illumination, waxing);
  QRadialGradient light(disc.topLeft(), 52, disc.topLeft());
  light.setColorAt(1.0 / 52, QColor::fromRgbF(0.98f, 0.97f, 0.90f));
  light.setColorAt(1, QColor::fromRgbF(0.76f, 0.78f, 0.75f));
  painter.setBrush(light);
  painter.drawPath(lit);

  // Craters, fixed in points and slightly blurred, only where the Moon is lit.
  painter.save();
  // Intersecting keeps a clip the caller has set. The inner save and restore end this clip before
  // the rim, which must go round the dark side too.
  painter.setClipPath(lit, Qt::IntersectClip);
  const QPointF c = disc.center();
  const struct {
    double w, h, x, y;
  } craters[] = {{9, 6, -8, -9}, {5, 5, 10, -3}, {11, 5, 4, 11}, {3, 3, -11, 9}};
  QPainterPath group;
  for (const auto& crater : craters) {
    group.addEllipse(QPointF(c.x() + crater.x, c.y() + crater.y), crater.w / 2, crater.h / 2);
  }
  drawBlurredShape(painter, group, std::nullopt, QColor::fromRgbF(0, 0, 0, 0.075f), 0.35);
  painter.restore();

  QColor rim = ink;
  rim.setAlphaF(0.22f);
  // The lit part's gradient is still the brush here and would fill the whole disc.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(rim, 0.75, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  painter.drawEllipse(disc);
  // The inner glow, blurred by 1.2 points.
  QPainterPath glow;
  glow.addEllipse(disc.adjusted(1, 1, -1, -1));
  QPen glowPen(Qt::white, 1.8, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  glowPen.setMiterLimit(10);
  drawBlurredShape(painter, glow, glowPen, QColor::fromRgbF(1, 1, 1, 0.1f), 1.2);
  painter.restore();
}

MoonPhaseGraphic::MoonPhaseGraphic(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void MoonPhaseGraphic::setPhase(double illumination, KestrelwoodCore::LunarDirection direction, const QColor& ink) {
  // Not-a-number never equals itself, so such an illumination repaints at each call.
  if (illumination == illumination_ && direction == direction_ && ink == ink_) return;
  illumination_ = illumination;
  direction_ = direction;
  ink_ = ink;
  update();
}

void MoonPhaseGraphic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintMoonPhase(painter, rect(), illumination_, direction_, ink_);
}

}  // namespace Orvanta
