#pragma once
// The Module Creator's glyph, the image of the composer's mode toggle: one
// outline in a 960-unit design box (x from 0 at the left, y from -960 at the
// top to 0 at the bottom), stretched to fill the rectangle it is given.
// Plain value; any thread.
#include <QPainterPath>
#include <QRectF>

namespace Orvanta {

struct ModuleCreatorToggleIcon {
  static QPainterPath path(const QRectF& rect);
};

}  // namespace Orvanta
