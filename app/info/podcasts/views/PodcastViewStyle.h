#pragma once
// The podcast views' shared pieces: symbols and the small spinner; fonts and
// labels are the desktop's (ModuleText.h).
// Owner: the parent widget of each piece. Thread: main thread.
#include <QColor>
#include <QFont>
#include <QString>

#include "app/kit/text/ModuleText.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace Orvanta {

QLabel* podcastSymbol(const QString& systemName, const QColor& tint, int sizePx, QWidget* parent);
// A line of a symbol `sizePx` square and then `text`, centred vertically.
QWidget* podcastSymbolLine(const QString& systemName, const QColor& tint, int sizePx, QLabel* text, QWidget* parent);
// Indeterminate and small; hidden until shown.
QProgressBar* podcastSpinner(QWidget* parent);

}  // namespace Orvanta
