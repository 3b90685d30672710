/*
 * Draws a fixed set of named symbols as vector line art and hands them out as pixmaps.
 * Installation gives the symbol registry one painter per name; each painter turns on antialiasing,
 * wraps the target rectangle in a Grid and calls a small drawing function. Those functions work in
 * grid coordinates and leave the scaling to Grid, so one description serves every size.
 * Installation has to come before a pixmap is requested for one of these names.
 */
#include "app/system/ModuleSymbols.h"

#include <QPainter>
#include <QPainterPath>

#include "app/kit/SymbolIcons.h"

namespace Orvanta {

namespace {

// Every symbol is drawn on a 16-unit square grid.
struct Grid {
  // A reference, so copies of a Grid passed by value still draw on the same painter and share its
  // pen and brush.
  QPainter& painter;
  QRectF bounds;
  // The width alone sets the scale for both axes. In a 32-pixel square a unit is 2 pixels, so
  // at(4, 12) lies 8 pixels right of and 24 below the top left corner.
  double unit() const { return bounds.width() / 16.0; }
  QPointF at(double x, double y) const { return bounds.topLeft() + QPointF(x * unit(), y * unit()); }
  QRectF rect(double x, double y, double w, double h) const { return QRectF(at(x, y), QSizeF(w * unit(), h * unit())); }
};

// The width is in grid units too, so strokes thicken with the symbol: 1.5 becomes 3 pixels at a
// size of 32.
QPen strokePen(const Grid& grid, const QColor& tint, double width = 1.5) {
  QPen pen(tint, width * grid.unit());
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

void polyline(Grid grid, const QColor& tint, std::initializer_list<QPointF> points, double width = 1.5) {
  grid.painter.setPen(strokePen(grid, tint, width));
  // drawPath also fills with the current brush, which would turn an open chevron into a solid
  // triangle.
  grid.painter.setBrush(Qt::NoBrush);
  QPainterPath path;
  bool first = true;
  for (const QPointF& p : points) {
    const QPointF mapped = grid.at(p.x(), p.y());
    if (first) path.moveTo(mapped); else path.lineTo(mapped);
    first = false;
  }
  grid.painter.drawPath(path);
}

QPainterPath bellPath(const Grid& grid) {
  QPainterPath path;
  path.moveTo(grid.at(3, 12));
  path.lineTo(grid.at(4.5, 10));
  path.lineTo(grid.at(4.5, 7));
  // Both control points sit at y 3.2, which puts the top of the dome at y 4.15.
  path.cubicTo(grid.at(4.5, 3.2), grid.at(11.5, 3.2), grid.at(11.5, 7));
  path.lineTo(grid.at(11.5, 10));
  path.lineTo(grid.at(13, 12));
  path.closeSubpath();
  return path;
}

void drawBell(Grid grid, const QColor& tint, bool filled) {
  grid.painter.setPen(strokePen(grid, tint, 1.3));
  grid.painter.setBrush(filled ? QBrush(tint) : QBrush(Qt::NoBrush));
  grid.painter.drawPath(bellPath(grid));
  // The knob and the clapper are solid in both variants. Without a pen they keep exactly the given
  // size; the knob ends at y 3.6, where the outline's stroke begins.
  grid.painter.setBrush(tint);
  grid.painter.setPen(Qt::NoPen);
  grid.painter.drawEllipse(grid.rect(6.6, 12.4, 2.8, 2.4));
  grid.painter.drawEllipse(grid.rect(7.2, 2, 1.6, 1.6));
}

// Takes a plain function pointer, so the lambdas passed in must capture nothing.
void registerGrid(const char* name, void (*draw)(Grid, const QColor&)) {
  registerSymbolPainter(QString::fromLatin1(name), [draw](QPainter& painter, const QRectF& bounds, const QColor& tint) {
    painter.setRenderHint(QPainter::Antialiasing);
    draw(Grid{painter, bounds}, tint);
  });
}

}  // namespace

void installModuleSymbols() {
  registerGrid("arrow.up.right", [](Grid g, const QColor& t) {
    polyline(g, t, {{4, 12}, {12, 4}});
    polyline(g, t, {{6, 4}, {12, 4}, {12, 10}});
  });
  registerGrid("arrow.down.right", [](Grid g, const QColor& t) {
    polyline(g, t, {{4, 4}, {12, 12}});
    polyline(g, t, {{12, 6}, {12, 12}, {6, 12}});
  });
  registerGrid("minus", [](Grid g, const QColor& t) { polyline(g, t, {{3.5, 8}, {12.5, 8}}); });
  registerGrid("checkmark", [](Grid g, const QColor& t) { polyline(g, t, {{3, 8.5}, {6.5, 12}, {13, 4}}, 1.8); });
  registerGrid("chevron.left", [](Grid g, const QColor& t) { polyline(g, t, {{10, 3}, {5, 8}, {10, 13}}, 1.8); });
  registerGrid("chevron.right", [](Grid g, const QColor& t) { polyline(g, t, {{6, 3}, {11, 8}, {6, 13}}, 1.8); });
  registerGrid("pencil", [](Grid g, const QColor& t) {
    polyline(g, t, {{3, 13}, {3.6, 10.2}, {10.8, 3}, {13, 5.2}, {5.8, 12.4}, {3, 13}}, 1.3);
    // Both ends of this short line lie on the pencil's long edges; move it together with the
    // outline above.
    polyline(g, t, {{9.4, 4.4}, {11.6, 6.6}}, 1.3);
  });
  registerGrid("bell", [](Grid g, const QColor& t) { drawBell(g, t, false); });
  registerGrid("bell.fill", [](Grid g, const QColor& t) { drawBell(g, t, true); });
  registerGrid("laptopcomputer", [](Grid g, const QColor& t) {
    g.painter.setPen(strokePen(g, t, 1.3));
    g.painter.setBrush(Qt::NoBrush);
    g.painter.drawRoundedRect(g.rect(3, 3.5, 10, 7), g.unit(), g.unit());
    polyline(g, t, {{1, 12.5}, {15, 12.5}}, 1.5);
  });
  registerGrid("display", [](Grid g, const QColor& t) {
    g.painter.setPen(strokePen(g, t, 1.3));
    g.painter.setBrush(Qt::NoBrush);
    g.painter.drawRoundedRect(g.rect(1.5, 2.5, 13, 8.5), g.unit(), g.unit());
    // The stand starts at y 11, the screen's lower edge (2.5 + 8.5).
    polyline(g, t, {{8, 11}, {8, 13.5}}, 1.3);
    polyline(g, t, {{5, 13.5}, {11, 13.5}}, 1.3);
  });
  registerGrid("calendar", [](Grid g, const QColor& t) {
    g.painter.setPen(strokePen(g, t, 1.2));
    g.painter.setBrush(Qt::NoBrush);
    g.painter.drawRoundedRect(g.rect(2, 3, 12, 11), g.unit(), g.unit());
    polyline(g, t, {{2, 6.5}, {14, 6.5}}, 1.2);
    polyline(g, t, {{5, 1.8}, {5, 4}}, 1.2);
    polyline(g, t, {{11, 1.8}, {11, 4}}, 1.2);
  });
  registerGrid("note.text", [](Grid g, const QColor& t) {
    g.painter.setPen(strokePen(g, t, 1.2));
    g.painter.setBrush(Qt::NoBrush);
    g.painter.drawRoundedRect(g.rect(2.5, 2, 11, 12), g.unit(), g.unit());
    polyline(g, t, {{5, 6}, {11, 6}}, 1.1);
    polyline(g, t, {{5, 8.5}, {11, 8.5}}, 1.1);
    polyline(g, t, {{5, 11}, {9, 11}}, 1.1);
  });
}

QPixmap moduleSymbolPixmap(const QString& systemName, const QColor& tint, int sizePx) {
  return symbolIcon(systemName, tint, sizePx).pixmap(sizePx, sizePx);
}

}  // namespace Orvanta
