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
  for (QObject* child : widget.children())
    if (child->objectName() == name) return static_cast<PaletteFollower*>(child)->replace(std::move(apply));
  auto* follower = new PaletteFollower(widget, std::move(apply));
  follower->setObjectName(name);
}

// A disabled symbol is faded as it is drawn: its tint is the active one.
QColor tintOf(const QWidget& widget, const SymbolInk& ink) {
  return ink.fixed.isValid() ? ink.fixed : widget.palette().color(QPalette::Active, ink.role);
}

// Keeps a button's symbol as large as its title at each change of its font.
class ButtonSymbolSize final : public QObject {
 public:
  ButtonSymbolSize(QAbstractButton& button, const QString& symbol, SymbolInk ink)
      : QObject(&button), button_(button), symbol_(symbol), ink_(std::move(ink)) {
    setObjectName(QStringLiteral("buttonSymbolSize"));
    button.installEventFilter(this);
    redraw();
  }
  void replace(const QString& symbol, SymbolInk ink) {
    symbol_ = symbol;
    ink_ = std::move(ink);
    side_ = 0;
    redraw();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &button_ && event->type() == QEvent::FontChange) redraw();
    return false;
  }

 private:
  void redraw() {
    const int side = textSymbolSide(button_.font());
    if (side == side_) return;
    side_ = side;
    button_.setIconSize(QSize(side, side));
    showPaletteSymbol(button_, symbol_, ink_, side);
  }

  QAbstractButton& button_;
  QString symbol_;
  SymbolInk ink_;
  int side_ = 0;
};

}  // namespace

int textSymbolSide(const QFont& font) { return std::max(1, QFontInfo(font).pixelSize()); }

void showTextSizedSymbol(QAbstractButton& button, const QString& systemName, SymbolInk ink) {
  if (auto* sizing = button.findChild<ButtonSymbolSize*>(QStringLiteral("buttonSymbolSize"), Qt::FindDirectChildrenOnly))
    return sizing->replace(systemName, std::move(ink));
  new ButtonSymbolSize(button, systemName, std::move(ink));
}

void followPalette(QWidget& widget, std::function<void()> apply) { new PaletteFollower(widget, std::move(apply)); }

void showPaletteSymbol(QLabel& label, const QString& systemName, SymbolInk ink, int sizePx) {
  followOnce(label, [&label, systemName, ink, sizePx] {
    label.setPixmap(symbolIcon(systemName, tintOf(label, ink), sizePx).pixmap(sizePx, sizePx));
  });
}

void showPaletteSymbol(QAbstractButton& button, const QString& systemName, SymbolInk ink, int sizePx) {
  followOnce(button, [&button, systemName, ink, sizePx] {
    button.setIcon(symbolIcon(systemName, tintOf(button, ink), sizePx));
  });
}

}  // namespace Orvanta
