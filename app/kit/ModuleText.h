#pragma once
// Texts on the module cards: the application's scaled font at a point size
// and weight, and a label that shows outside text as plain text (a Qt label
// would read it as markup) in one colour.
// Owner: the parent widget of each label. Thread: main thread.
#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace Orvanta {

// `points` times the font scale; `tracking` in points between letters.
QFont moduleTextFont(double points, QFont::Weight weight, double fontScale, double tracking = 0);
QLabel* plainTextLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent);

}  // namespace Orvanta
