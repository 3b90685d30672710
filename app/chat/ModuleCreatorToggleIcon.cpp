/*
 * Builds the glyph's outline once in design units, then scales and shifts a copy into the caller's
 * rectangle on each call.
 */
#include "app/chat/ModuleCreatorToggleIcon.h"

#include <QTransform>

namespace Orvanta {

namespace {

// Each curve: its end point, then its control point.
QPainterPath designOutline() {
  QPainterPath p;
  // quadTo takes the control point first, so the lambda swaps the two pairs.
  const auto curve = [&p](double x, double y, double cx, double cy) { p.quadTo(cx, cy, x, y); };
  p.moveTo(712.15, -139.69);
  p.lineTo(450.15, -402.15);
  curve(404.65, -385.92, 427.85, -391.85);
  curve(355.38, -380.00, 381.46, -380.00);
  curve(199.62, -444.23, 263.85, -380.00);
  curve(135.38, -600.00, 135.38, -508.46);
  curve(141.15, -650.04, 135.38, -626.00);
  curve(158.00, -696.15, 146.92, -674.08);
  p.lineTo(299.38, -556.31);
  p.lineTo(399.08, -656.00);
  p.lineTo(260.77, -795.85);
  curve(306.12, -813.46, 282.85, -806.92);
  curve(355.38, -820.00, 329.38, -820.00);
  curve(511.15, -755.77, 446.92, -820.00);
  curve(575.38, -600.00, 575.38, -691.54);
  curve(569.85, -549.19, 575.38, -572.38);
  curve(553.23, -505.23, 564.31, -526.00);
  p.lineTo(815.69, -243.23);
  curve(824.62, -221.15, 824.62, -234.31);
  curve(815.69, -199.08, 824.62, -208.00);
  p.lineTo(754.77, -138.15);
  curve(733.46, -130.00, 745.85, -129.23);
  curve(712.15, -139.69, 721.08, -130.77);
  p.closeSubpath();
  return p;
}

}  // namespace

QPainterPath ModuleCreatorToggleIcon::path(const QRectF& rect) {
  static const QPainterPath outline = designOutline();
  // Design y runs from -960 to 0, so the origin moves to the rectangle's bottom edge. In a 24 by
  // 24 rectangle at 0,0 the scale is 0.025, and the first point (712.15, -139.69) lands near
  // (17.80, 20.51).
  const QTransform fit(rect.width() / 960, 0, 0, rect.height() / 960, rect.left(), rect.top() + rect.height());
  return fit.map(outline);
}

}  // namespace Orvanta
