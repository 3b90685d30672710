#pragma once
// Every symbol the views show, by name, from one icon set: the Material
// Icons font (Debian's fonts-material-design-icons-iconfont), whatever the
// desktop's theme, with a few painters of ours where the set has no close
// counterpart. The names are the views' own ("folder", "speaker.wave.2");
// the table in SymbolIcons.cpp is their one registry.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;
class QRectF;

namespace Orvanta {

// Reads the icon font and adds it to the font database, once; later calls
// return what the first found. Any thread once the application exists: the
// start-up warm-up calls it early so that no view waits for the read.
bool loadSymbolFont();

// Empty once the icon font has loaded; else the sentence the log and
// Settings → About give, that symbols are not drawn. Loads it if need be.
QString symbolFontProblem();

// The table's names, and whether a name is one of them.
QStringList symbolNames();
bool isKnownSymbol(const QString& systemName);

// The font's code point drawn for the name (for a painter of ours, the one
// it builds on), 0 when the name is drawn by a painter alone.
char32_t symbolCodePoint(const QString& systemName);

// The chevron of a disclosure that opens in place: down while open, right
// while closed.
QString disclosureSymbol(bool open);

// The names drawn by painters of ours, and those an area draws itself
// (registerSymbolPainter) because they are pictures of its own.
QStringList symbolNamesDrawnByPainters();
QStringList symbolNamesDrawnByAreas();

// Draws the symbol filling the square centred in `bounds`, in `tint`; a
// weight above normal thickens its strokes. An unknown name, or no font,
// draws nothing. Any thread.
void drawSymbol(QPainter& painter, const QString& systemName, const QRectF& bounds, const QColor& tint,
                QFont::Weight weight = QFont::Normal);

// The side of a symbol drawn at a font of `points` scaled by `fontScale`
// (a point is a pixel at the desktop's scale, as the module texts' fonts),
// so that it grows and shrinks with the text beside it.
int scaledSymbolSide(double points, double fontScale);

// The symbol as an icon `sizePx` square. Main thread.
QIcon symbolIcon(const QString& systemName, const QColor& tint, int sizePx = 16,
                 QFont::Weight weight = QFont::Normal);

// An area's own picture for one of the table's area names (the lander's
// craft). Register at start, on the main thread, before any view is built;
// a name the set draws is refused.
using SymbolPainter = std::function<void(QPainter& painter, const QRectF& bounds, const QColor& tint)>;
void registerSymbolPainter(const QString& systemName, SymbolPainter painter);

}  // namespace Orvanta
