#include "app/media-editor/adjust/VideoEditorPanelInk.h"

#include <QWidget>

#include "app/shell/desktop/ControlHover.h"

namespace Orvanta {

QColor panelInk(QColor ink, double opacity) {
  ink.setAlphaF(static_cast<float>(opacity));
  return ink;
}

void stylePanelText(QWidget* widget, double points, QFont::Weight weight, const QColor& colour) {
  QFont font = widget->font();
  font.setPointSizeF(points);
  font.setWeight(weight);
  widget->setFont(font);
  if (auto* button = qobject_cast<HoverButton*>(widget)) {
    button->setLightInk(colour.lightnessF() > 0.5F);
    button->setTitleColor(colour);
    return;
  }
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
}

}  // namespace Orvanta
