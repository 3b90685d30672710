#pragma once
// The podcast views' shared pieces: symbols and the small spinner; fonts and
// labels are the desktop's (ModuleText.h).
// Owner: the parent widget of each piece. Thread: main thread.
#include <QColor>
#include <QFont>
#include <QString>

#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/text/ModuleText.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace Orvanta {

// A palette role's symbol is drawn again when the appearance switches.
QLabel* podcastSymbol(const QString& systemName, SymbolInk ink, int sizePx, QWidget* parent);
// A line of a symbol `sizePx` square and then `text`, centred vertically.
QWidget* podcastSymbolLine(const QString& systemName, SymbolInk ink, int sizePx, QLabel* text, QWidget* parent);
// The same with the symbol as large as text `scale` times the window's
// body text, following the text size and the appearance.
QWidget* podcastTextSizedSymbolLine(const QString& systemName, SymbolInk ink, double scale, QLabel* text,
                                    QWidget* parent);
// Indeterminate and small; hidden until shown.
QProgressBar* podcastSpinner(QWidget* parent);

}  // namespace Orvanta
