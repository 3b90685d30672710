#pragma once
// Symbols and colours a view takes from a widget's palette, taken again at
// each palette change (the switch between the light and dark appearances),
// so that an open view never keeps the other appearance's ink.
// Owner: the widget (the follower is its child). Thread: main thread.
#include <QColor>
#include <QPalette>
#include <QString>

#include <functional>

class QAbstractButton;
class QFont;
class QLabel;
class QWidget;

namespace Orvanta {

// Calls `apply` now and again at each change of `widget`'s palette; a
// palette `apply` sets on the widget itself does not call it again.
void followPalette(QWidget& widget, std::function<void()> apply);

// A role of the widget's palette, or a colour of its own where a state has
// one (a saved key's green).
struct SymbolInk {
  QPalette::ColorRole role = QPalette::WindowText;
  QColor fixed;
};

// The symbol in `ink`, drawn again at each palette change. Calling again
// with another name or ink replaces the first.
void showPaletteSymbol(QLabel& label, const QString& systemName, SymbolInk ink, int sizePx);
void showPaletteSymbol(QAbstractButton& button, const QString& systemName, SymbolInk ink, int sizePx = 16);

// The side of a symbol that stands beside text in `font`: the text's size,
// so that the two grow and shrink together with the text size.
int textSymbolSide(const QFont& font);
// A button's symbol as large as its title, drawn again at each change of
// its font and palette; a second call replaces the symbol.
void showTextSizedSymbol(QAbstractButton& button, const QString& systemName, SymbolInk ink = {});
// Likewise a label's symbol, as large as the label's text.
void showTextSizedSymbol(QLabel& label, const QString& systemName, SymbolInk ink = {});

}  // namespace Orvanta
