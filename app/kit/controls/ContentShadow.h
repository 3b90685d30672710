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

}  // namespace Orvanta
