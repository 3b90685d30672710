#pragma once
// The module cards' text look: a colour (the palette's ink at an opacity,
// or a named one) and a font of `size` points (pixels at the default scale)
// times the app's font scale.
// Labels show plain text only, never HTML. Main thread.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

namespace Orvanta {

void setModuleTextStyle(QWidget* widget, const QColor& colour, double size, QFont::Weight weight, double scale);
// The widget's own ink (its palette's window text) at `opacity`.
void setWindowTextOpacity(QWidget& widget, double opacity);
QLabel* moduleTextLabel(const QString& text, const QColor& colour, double size, QFont::Weight weight, double scale,
                        QWidget* parent);
// The same on one line that ends in "…" where it is too narrow (ModuleText.h).
QLabel* elidedModuleTextLabel(const QString& text, const QColor& colour, double size, QFont::Weight weight,
                              double scale, QWidget* parent);

}  // namespace Orvanta
