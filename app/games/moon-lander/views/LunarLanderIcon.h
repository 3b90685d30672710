#pragma once
// The lunar lander's line drawing, the glyph of the lander module's title:
// the game's own model seen from above at a slight elevation, fitted into a
// unit square. Closed parts are filled faintly; parts whose centre lies
// behind are stroked faintly, the rest at full strength.
// Thread: main thread (the shapes are built once, on first use).
#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace Orvanta {

struct LunarLanderIconShapes {
  QPainterPath fill;
  QPainterPath frontStrokes;
  QPainterPath faintStrokes;
};

// In the unit square, the model's longer side spanning it.
const LunarLanderIconShapes& lunarLanderIconShapes();

// The largest centred square that fits `bounds` less a point.
void paintLunarLanderIcon(QPainter& painter, const QRectF& bounds, const QColor& tint);

}  // namespace Orvanta
