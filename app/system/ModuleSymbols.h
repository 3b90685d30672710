#pragma once
// The symbols of the utility modules (trend arrows, pencil, checkmark,
// chevrons, bell, laptop, display, calendar, note), drawn as line art in
// the caller's tint so that they need no icon theme.
// Thread: main thread; install once before any view is built.
#include <QColor>
#include <QPixmap>
#include <QString>

namespace Orvanta {

void installModuleSymbols();

// The symbol at `sizePx` square in `tint`.
QPixmap moduleSymbolPixmap(const QString& systemName, const QColor& tint, int sizePx);

}  // namespace Orvanta
