#pragma once
// The symbol names the desktop views use, drawn as icons of the freedesktop
// icon theme when the theme has one, else as a drawn glyph, in one tint.
// Main thread (needs a QGuiApplication); an unknown name draws a dot.
#include <QColor>
#include <QIcon>
#include <QString>

#include <functional>

class QPainter;
class QRectF;

namespace Orvanta {

// The theme icon name standing for `systemName`; empty for an unknown one.
QString freedesktopIconName(const QString& systemName);

QIcon symbolIcon(const QString& systemName, const QColor& tint, int sizePx = 16);

// Module areas draw the symbols the table lacks; a registered painter is
// used when the theme has no icon for the name. Register at start, on the
// main thread, before any view is built.
using SymbolPainter = std::function<void(QPainter& painter, const QRectF& bounds, const QColor& tint)>;
void registerSymbolPainter(const QString& systemName, SymbolPainter painter);
// A painter that draws one text glyph (an arrow, a mark) in the tint.
void registerGlyphSymbol(const QString& systemName, QString glyph);

// Reads the font database and looks up the fonts the drawn glyphs fall back
// to, which the process keeps for every thread: the first card's icons then
// find them. Only `glyphs` when some are named, else every symbol's. From
// any thread once the application exists.
void preloadSymbolGlyphFonts(QStringView glyphs = {});

}  // namespace Orvanta
