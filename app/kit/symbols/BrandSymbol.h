#pragma once
// The application's brand symbol: a ring open at the upper right with a
// four-pointed spark in the opening, in one ink. The menu header's tile,
// the desktop columns' header and the status item's icon draw it.
// Main thread for the pixmap (needs a QGuiApplication); drawing into a
// painter works on any thread.
#include <QColor>
#include <QPixmap>

class QPainter;

namespace Orvanta {

// Draws the symbol on a 16-unit grid, `unit` pixels a unit, from the
// painter's origin.
void drawBrandSymbol(QPainter& painter, double unit, const QColor& ink);
// The symbol alone, `size` logical pixels square, in `ink`.
QPixmap brandSymbolPixmap(int size, const QColor& ink, qreal devicePixelRatio = 1.0);

}  // namespace Orvanta
