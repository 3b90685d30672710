/*
 * Keeps symbols in step with the palette and font of the widget that shows them. Small event
 * filters, each a child of its widget, hold a closure that redraws the symbol and run it at once
 * and again on a change. A text-sized symbol uses two of them: the font filter works out the side
 * and calls showPaletteSymbol, which hands the palette filter a new closure for that side.
 */
#include "app/kit/symbols/PaletteSymbols.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontInfo>
#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <utility>

#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {

class PaletteFollower final : public QObject {
 public:
  PaletteFollower(QWidget& widget, std::function<void()> apply) : QObject(&widget), apply_(std::move(apply)) {
    widget.installEventFilter(this);
    apply_();
  }
  void replace(std::function<void()> apply) {
    apply_ = std::move(apply);
    apply_();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Setting a palette inside apply_ delivers another PaletteChange to this filter; the flag
    // stops that from recursing.
    if (watched == parent() && event->type() == QEvent::PaletteChange && !applying_) {
      applying_ = true;
      apply_();
      applying_ = false;
    }
    return false;
  }

 private:
  std::function<void()> apply_;
  bool applying_ = false;
};

// One follower per symbol widget, so that a new state's symbol replaces the old.
void followOnce(QWidget& widget, std::function<void()> apply) {
  static const QString name = QStringLiteral("paletteSymbolFollower");
  // The cast relies on the name alone, so no other kind of child may carry it. Followers made by
  // followPalette stay unnamed and are therefore never replaced here.
  for (QObject* child : widget.children())
    if (child->objectName() == name) return static_cast<PaletteFollower*>(child)->replace(std::move(apply));
  auto* follower = new PaletteFollower(widget, std::move(apply));
  follower->setObjectName(name);
}

// A disabled symbol is faded as it is drawn: its tint is the active one.
QColor tintOf(const QWidget& widget, const SymbolInk& ink) {
  return ink.fixed.isValid() ? ink.fixed : widget.palette().color(QPalette::Active, ink.role);
}

// Keeps a widget's symbol as large as its text at each change of its font.
class TextSymbolSize final : public QObject {
 public:
  TextSymbolSize(QWidget& widget, std::function<void(int)> draw) : QObject(&widget), widget_(widget) {
    setObjectName(QStringLiteral("textSymbolSize"));
    widget.installEventFilter(this);
    replace(std::move(draw));
  }
  void replace(std::function<void(int)> draw) {
    draw_ = std::move(draw);
    // No real side is 0, as textSymbolSide answers at least 1, so the new closure is sure to draw
    // even when the font is unchanged.
    side_ = 0;
    redraw();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &widget_ && event->type() == QEvent::FontChange) redraw();
    return false;
  }

 private:
  void redraw() {
    const int side = textSymbolSide(widget_.font());
    // A font change that keeps the pixel size, such as a new weight, needs no new drawing.
    if (side == side_) return;
    side_ = side;
    draw_(side);
  }

  QWidget& widget_;
  std::function<void(int)> draw_;
  int side_ = 0;
};

void followTextSize(QWidget& widget, std::function<void(int)> draw) {
  if (auto* sizing = widget.findChild<TextSymbolSize*>(QStringLiteral("textSymbolSize"), Qt::FindDirectChildrenOnly))
    return sizing->replace(std::move(draw));
  new TextSymbolSize(widget, std::move(draw));
}

}  // namespace

// QFontInfo gives the size in pixels even for a font set in points, where QFont::pixelSize()
// answers -1.
int textSymbolSide(const QFont& font) { return std::max(1, QFontInfo(font).pixelSize()); }

void showTextSizedSymbol(QAbstractButton& button, const QString& systemName, SymbolInk ink) {
  followTextSize(button, [&button, systemName, ink](int side) {
    // A button fits its icon into iconSize, so this must follow the side as well as the drawing.
    button.setIconSize(QSize(side, side));
    showPaletteSymbol(button, systemName, ink, side);
  });
}

void showTextSizedSymbol(QLabel& label, const QString& systemName, SymbolInk ink) {
  followTextSize(label, [&label, systemName, ink](int side) { showPaletteSymbol(label, systemName, ink, side); });
}

// The widget owns the follower as its parent, so nothing is kept here; each call adds another one
// beside those before it.
void followPalette(QWidget& widget, std::function<void()> apply) { new PaletteFollower(widget, std::move(apply)); }

void showPaletteSymbol(QLabel& label, const QString& systemName, SymbolInk ink, int sizePx) {
  followOnce(label, [&label, systemName, ink, sizePx] {
    label.setPixmap(symbolIcon(systemName, tintOf(label, ink), sizePx).pixmap(sizePx, sizePx));
  });
}

// Sets only the size the icon is drawn at; the button's iconSize stays as the caller left it.
void showPaletteSymbol(QAbstractButton& button, const QString& systemName, SymbolInk ink, int sizePx) {
  followOnce(button, [&button, systemName, ink, sizePx] {
    button.setIcon(symbolIcon(systemName, tintOf(button, ink), sizePx));
  });
}

}  // namespace Orvanta
