#pragma once
// The soft shadow a floating panel puts under its texts and controls: the
// palette's shadow colour, 2 points of blur, 1 point down. Given to still
// widgets only, never to a moving canvas: an effect draws its widget again
// off screen on every repaint, and a native child window escapes it.
// Thread: main thread only.
class QColor;
class QWidget;

namespace Orvanta {

// Sets the shadow, or only its colour where the widget has one already.
void setContentShadow(QWidget& widget, const QColor& colour);

// The shadow under each text, symbol and control inside `root` (labels,
// buttons, sliders), also those made later, one effect each, so that a
// moving canvas beside them is never drawn twice. A later call changes the
// colour. A widget with an effect of its own, or inside one shadowed as a
// whole, keeps that.
void shadeStillContent(QWidget& root, const QColor& colour);

}  // namespace Orvanta
