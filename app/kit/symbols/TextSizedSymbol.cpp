/*
 * Draws a named symbol as a small widget whose size and colour are worked out afresh at each paint
 * instead of being cached. The setters store state and request a repaint, and a box change also
 * makes the layout ask again for the size. Size hint and painting share one side computation, so
 * the room asked for matches what is drawn.
 */
#include "app/kit/symbols/TextSizedSymbol.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/common/usage/AccessibilityHidden.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

TextSizedSymbol::TextSizedSymbol(QString systemName, QPalette::ColorRole role, double sidePoints, QWidget* parent,
                                 double framePoints, QColor fixed, float opacity)
    : QWidget(parent),
      name_(std::move(systemName)),
      role_(role),
      fixed_(std::move(fixed)),
      opacity_(opacity),
      sidePoints_(sidePoints),
      framePoints_(std::max(framePoints, sidePoints)) {
  hideFromAccessibility(*this);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

double TextSizedSymbol::fontScale() const {
  // The widget's text against the application's standard body text.
  const double body = QApplication::font().pointSizeF();
  const double own = font().pointSizeF();
  // A font set in pixels reports a point size of -1, so the scale falls back to 1.
  return body > 0 && own > 0 ? own / body : 1.0;
}

void TextSizedSymbol::setSymbol(const QString& systemName) {
  if (systemName == name_) return;
  name_ = systemName;
  update();
}

void TextSizedSymbol::setTint(const QColor& tint) {
  if (tint == fixed_ && opacity_ == 1) return;
  fixed_ = tint;
  // Without this reset, an earlier ink opacity of 0.5 would halve the new tint's alpha.
  opacity_ = 1;
  update();
}

void TextSizedSymbol::setInkOpacity(double opacity) {
  // Compared as float because the stored value is one: a double 0.1 would never equal it.
  if (!fixed_.isValid() && float(opacity) == opacity_) return;
  // Not `{}`: that would assign Qt::color0, an opaque white.
  fixed_ = QColor();
  opacity_ = float(opacity);
  update();
}

void TextSizedSymbol::setWeight(QFont::Weight weight) {
  if (weight == weight_) return;
  weight_ = weight;
  update();
}

void TextSizedSymbol::setBox(Box box) {
  if (box == box_) return;
  box_ = box;
  updateGeometry();
  update();
}

int TextSizedSymbol::side() const { return scaledSymbolSide(sidePoints_, fontScale()); }

QColor TextSizedSymbol::tint() const {
  // The Active group keeps the colour steady in inactive windows; paintEvent does the disabled
  // fade.
  QColor ink = fixed_.isValid() ? fixed_ : palette().color(QPalette::Active, role_);
  ink.setAlphaF(ink.alphaF() * opacity_);
  return ink;
}

QSize TextSizedSymbol::sizeHint() const {
  if (box_ == Box::square) return {side(), side()};
  // The frame width doesn't scale: with a frame of 20, a side of 18 stays 20 wide, a side of 24
  // widens it to 24.
  return {std::max(side(), static_cast<int>(std::lround(framePoints_))), std::max(side(), fontMetrics().height())};
}

void TextSizedSymbol::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int edge = side();
  QColor ink = tint();
  // A disabled symbol is faded as it is drawn.
  if (!isEnabled()) ink.setAlphaF(ink.alphaF() * 0.45F);
  drawSymbol(painter, name_, QRectF((width() - edge) / 2.0, (height() - edge) / 2.0, edge, edge), ink, weight_);
}

void TextSizedSymbol::changeEvent(QEvent* event) {
  // The base class repaints on an enabled change, which the disabled fade relies on.
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) updateGeometry();
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) update();
}

}  // namespace Orvanta
