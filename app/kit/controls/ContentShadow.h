#pragma once
// The soft shadow a floating panel puts under its texts and controls: the
// palette's shadow colour, 2 points of blur, 1 point down. Given to still
// widgets only, never to a moving canvas: an effect draws its widget again
// off screen on every repaint, and a native child window escapes it.
// A moving drawing paints the same shadow itself: paintWithContentShadow.
// Thread: main thread only.
#include <QSize>

#include <functional>
#include <optional>

class QColor;
class QPainter;
class QPainterPath;
class QPen;
class QWidget;

namespace Orvanta {

// Sets the shadow, or only its colour where the widget has one already.
void setContentShadow(QWidget& widget, const QColor& colour);
// What `paint` draws over `size`, with the shadow of its shape under it, in
// the caller's paint pass: the frame is drawn once, off screen.
void paintWithContentShadow(QPainter& painter, QSize size, double devicePixelRatio, const QColor& colour,
                            const std::function<void(QPainter&)>& paint);

// The shadow under each text, symbol and control inside `root` (labels,
// buttons, sliders), also those made later, one effect each, so that a
// moving canvas beside them is never drawn twice. A later call changes the
// colour. A widget with an effect of its own, or inside one shadowed as a
// whole, keeps that.
void shadeStillContent(QWidget& root, const QColor& colour);

// A one-colour shape (filled, or stroked with `pen`) blurred by a Gaussian
// whose deviation is `sigma` points, drawn at the painter's own resolution.
void drawBlurredShape(QPainter& painter, const QPainterPath& shape, const std::optional<QPen>& pen, const QColor& colour,
                      double sigma);

}  // namespace Orvanta
