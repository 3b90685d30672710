#include "app/kit/controls/ContentShadow.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace Orvanta {

void setContentShadow(QWidget& widget, const QColor& colour) {
  auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(widget.graphicsEffect());
  if (!shadow) {
    shadow = new QGraphicsDropShadowEffect(&widget);
    shadow->setBlurRadius(2);
    shadow->setOffset(0, 1);
    widget.setGraphicsEffect(shadow);
  }
  shadow->setColor(colour);
}

}  // namespace Orvanta
