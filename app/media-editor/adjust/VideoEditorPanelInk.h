#pragma once
// How the inspector panels draw their texts: the column's ink at an opacity,
// in a font of the given points. Thread: main thread.
#include <QColor>
#include <QFont>

class QWidget;

namespace Orvanta {

QColor panelInk(QColor ink, double opacity);
// The font at `points` and `weight`, the text (or a hover button's title) in
// `colour`.
void stylePanelText(QWidget* widget, double points, QFont::Weight weight, const QColor& colour);

}  // namespace Orvanta
