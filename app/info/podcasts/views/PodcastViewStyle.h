#pragma once
// The podcast views' shared pieces: scaled fonts, plain-text labels in the
// palette's ink, symbols and the small spinner.
// Owner: the parent widget of each piece. Thread: main thread.
#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QProgressBar;
class QWidget;

namespace Orvanta {

QFont podcastFont(double size, QFont::Weight weight, double fontScale, double tracking = 0);
// Plain text, one colour; text from outside is never read as markup.
QLabel* podcastLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent);
QLabel* podcastSymbol(const QString& systemName, const QColor& tint, int sizePx, QWidget* parent);
// Indeterminate and small; hidden until shown.
QProgressBar* podcastSpinner(QWidget* parent);

}  // namespace Orvanta
