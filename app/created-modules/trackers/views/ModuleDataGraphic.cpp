/*
 * Turns a style name and a fraction into plain geometry, then paints it in one ink. A paint asks
 * shapes for lines and rectangles fitted to the current widget size and hands them to draw, so
 * nothing is cached and a resize needs no extra work.
 */
#include "app/created-modules/trackers/views/ModuleDataGraphic.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace Orvanta {

ModuleDataGraphic::ModuleDataGraphic(QString style, double fraction, QColor ink, QWidget* parent)
    : QWidget(parent), style_(std::move(style)), fraction_(fraction), ink_(std::move(ink)) {
  setObjectName(QStringLiteral("dataGraphic"));
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The comparison is false for NaN, so that falls to 0 without a separate test.
double ModuleDataGraphic::clamped(double fraction) { return fraction >= 0 ? std::min(fraction, 1.0) : 0.0; }

ModuleDataGraphicShapes ModuleDataGraphic::shapes(const QString& style, double fraction, QSizeF size) {
  const double f = clamped(fraction);
  const double w = size.width();
  const double h = size.height();
  ModuleDataGraphicShapes drawn;
  if (style == u"snow") {
    const QPolygonF ridge{{0, h}, {0.3 * w, 0.1 * h}, {0.5 * w, 0.55 * h}, {0.7 * w, 0.2 * h}, {w, h}};
    drawn.strokes.append({ridge, 1.0, false});
    drawn.clip = ridge;
    for (int i = 0; i < 12; ++i) {
      // Twelve rows start at the snow line and split the depth below it: with h 120 and f 0.5 they
      // lie at 60, 65 and so on to 115.
      const double y = h * (1 - f) + i * f * h / 12;
      drawn.strokes.append({QPolygonF{{0, y}, {w, y}}, 0.6, true});
    }
  } else if (style == u"water") {
    // The surface rises from 0.9 h when empty to 0.2 h when full.
    const double base = h * (0.9 - 0.7 * f);
    for (int j = 0; j < 4; ++j) {
      QPolygonF wave;
      for (int k = 0; k <= 32; ++k) wave.append({w * k / 32.0, base + 4.0 * j + 2.0 * std::sin(j + k / 2.0)});
      drawn.strokes.append({wave, 0.7, false});
    }
  } else {
    const double right = 1 + std::max(w - 2, 0.0);
    drawn.strokes.append(
        {QPolygonF{{1, 0.3 * h}, {right, 0.3 * h}, {right, 0.7 * h}, {1, 0.7 * h}, {1, 0.3 * h}}, 0.7, false});
    const int n = style == u"gauge" ? 20 : 32;
    for (int i = 0; i < n; ++i) {
      // A segment begun counts as lit: with 20 segments, 0.5 lights 10 and 0.51 lights 11.
      if (!(f * n > i)) continue;
      // At a width of 104 with 20 segments the pitch is 5 and the bar 3, leaving a gap of 2.
      drawn.fills.append(QRectF(2 + i * std::max(w - 4, 0.0) / n, 0.32 * h, std::max((w - 4) / n - 2, 0.0), 0.36 * h));
    }
  }
  return drawn;
}

void ModuleDataGraphic::draw(QPainter& painter, const ModuleDataGraphicShapes& shapes, const QColor& ink) {
  painter.setRenderHint(QPainter::Antialiasing);
  for (const QRectF& fill : shapes.fills) painter.fillRect(fill, ink);
  for (const auto& stroke : shapes.strokes) {
    // Saving per stroke keeps the ridge clip from cutting strokes drawn later.
    painter.save();
    if (stroke.clipped && shapes.clip) {
      QPainterPath outline;
      outline.addPolygon(*shapes.clip);
      outline.setFillRule(Qt::WindingFill);
      painter.setClipPath(outline, Qt::IntersectClip);
    }
    QPen pen(ink, stroke.width);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawPolyline(stroke.points);
    painter.restore();
  }
}

void ModuleDataGraphic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  draw(painter, shapes(style_, fraction_, size()), ink_);
}

}  // namespace Orvanta
