/*
 * Supplies colour and font helpers and a label that paints one line itself. FittingLabel keeps the
 * full-size font and derives the drawn one from the current width at each paint; if the text is
 * still too wide at the smallest scale, it is elided. Its size hints measure the full-size font,
 * so shrinking does not feed back into the layout.
 */
#include "app/kit/text/UtilityModuleStyle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

QColor withOpacity(const QColor& color, double opacity) {
  QColor result = color;
  // Multiplies the colour's own alpha: 0.5 at an opacity of 0.4 gives 0.2. The clamp keeps the
  // result in the range Qt accepts.
  result.setAlphaF(std::clamp(color.alphaF() * opacity, 0.0, 1.0));
  return result;
}

QFont appScaledFont(double size, QFont::Weight weight, AppFontSize fontSize, double tracking) {
  QFont font;
  // Desktop points are the layout's logical pixels.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * scale(fontSize)))));
  font.setWeight(weight);
  return tracking != 0 ? withTracking(font, tracking) : font;
}

FittingLabel::FittingLabel(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FittingLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // A bare QWidget exposes no text to assistive technology, so the whole line is given as its
  // name.
  setAccessibleName(text);
  updateGeometry();
  update();
}

void FittingLabel::setTextFont(const QFont& font) {
  font_ = font;
  updateGeometry();
  update();
}

void FittingLabel::setColor(const QColor& color) {
  color_ = color;
  update();
}

void FittingLabel::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

QFont FittingLabel::fittedFont() const {
  const double natural = QFontMetricsF(font_).horizontalAdvance(text_);
  if (natural <= width() || natural <= 0) return font_;
  // Text 200 wide in a width of 150 needs 0.75. With a minimum scale of 0.8 it stops at 160, and
  // paintEvent cuts the rest. The default minimum of 1.0 means no shrinking.
  const double factor = std::max(minimumScale_, width() / natural);
  QFont font = font_;
  // Sized in pixels or in points (the kit's fonts are in points).
  if (font_.pixelSize() > 0) {
    // Rounding down keeps the result from coming out wider than the factor allows.
    font.setPixelSize(std::max(1, static_cast<int>(std::floor(font_.pixelSize() * factor))));
  } else {
    font.setPointSizeF(std::max(font_.pointSizeF() * factor, 1.0));
  }
  return font;
}

QSize FittingLabel::sizeHint() const {
  const QFontMetricsF metrics(font_);
  // Rounding up and the extra pixel keep text shown at its own hint from being shrunk or elided
  // over a fraction.
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 1, static_cast<int>(std::ceil(metrics.height()))};
}

QSize FittingLabel::minimumSizeHint() const {
  const QFontMetricsF metrics(font_);
  // Only the width goes down to the smallest scale; the height stays that of the full font, so the
  // row keeps its height as text shrinks.
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_) * minimumScale_)) + 1,
          static_cast<int>(std::ceil(metrics.height()))};
}

void FittingLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = fittedFont();
  painter.setFont(font);
  painter.setPen(color_);
  const QString shown = QFontMetricsF(font).elidedText(text_, Qt::ElideRight, width());
  painter.drawText(rect(), static_cast<int>(alignment_), shown);
}

}  // namespace Orvanta
