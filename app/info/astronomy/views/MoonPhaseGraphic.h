#pragma once
// The Moon as it looks at an illuminated fraction: a dark disc, the lit part
// (bright limb right while waxing, left while waning, the terminator half an
// ellipse so the lit area is exactly the fraction), faint craters on the lit
// part, rim and glow. No text, no input. Main thread.
#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include "core/LunarCalculator.h"

namespace Orvanta {

// The lit part in `rect` (the disc on the shorter side, centred); the
// fraction is clamped to 0...1 and not-a-number counts as 0.
QPainterPath moonIlluminatedPath(const QRectF& rect, double illumination, bool isWaxing);

// Draws the whole picture into `frame` (inset 2 points, ink for rim and glow).
void paintMoonPhase(QPainter& painter, const QRectF& frame, double illumination, KestrelwoodCore::LunarDirection direction,
                    const QColor& ink);

class MoonPhaseGraphic final : public QWidget {
 public:
  explicit MoonPhaseGraphic(QWidget* parent = nullptr);
  void setPhase(double illumination, KestrelwoodCore::LunarDirection direction, const QColor& ink);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double illumination_ = 0;
  KestrelwoodCore::LunarDirection direction_ = KestrelwoodCore::LunarDirection::waxing;
  QColor ink_ = Qt::white;
};

}  // namespace Orvanta
