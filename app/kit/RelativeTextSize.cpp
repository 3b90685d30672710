/*
 * Remembers each widget's size factor in a dynamic property, so that followRelativeTextSizes() can
 * later work out its font from a new body size without accumulating rounding.
 */
#include "app/kit/RelativeTextSize.h"

#include <QFont>
#include <QVariant>
#include <QWidget>

namespace Orvanta {

namespace {
constexpr const char* relativeTextSizeProperty = "relativeTextSize";
}  // namespace

void setRelativeTextSize(QWidget& widget, double factor) {
  const QVariant before = widget.property(relativeTextSizeProperty);
  // Factors multiply: 1.2 followed by 0.5 stores 0.6. Stored before the check below, so a widget
  // whose font is set in pixels, with a point size of -1, still follows later.
  widget.setProperty(relativeTextSizeProperty, (before.isValid() ? before.toDouble() : 1.0) * factor);
  QFont font = widget.font();
  if (font.pointSizeF() <= 0) return;
  font.setPointSizeF(font.pointSizeF() * factor);
  widget.setFont(font);
}

void followRelativeTextSizes(QWidget& root, double bodyPointSize) {
  if (bodyPointSize <= 0) return;
  // Searches all descendants but not the root itself, whose own factor is not applied here.
  for (auto* widget : root.findChildren<QWidget*>()) {
    const QVariant factor = widget->property(relativeTextSizeProperty);
    if (!factor.isValid()) continue;
    QFont font = widget->font();
    font.setPointSizeF(bodyPointSize * factor.toDouble());
    widget->setFont(font);
  }
}

}  // namespace Orvanta
