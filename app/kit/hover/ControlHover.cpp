/*
 * Colours and paints the desktop's buttons and steers their focus. HoverButton keeps a hover flag
 * from its enter, leave and hide events and works out its colours from flag, ink and enabled state
 * at each paint, so a state change needs just a repaint. HoverLabelsButton leaves its labels to
 * draw themselves and pushes fresh palettes and pixmaps into them through hoverChanged(). Buttons
 * of the platform style get their look from an event filter that rewrites their palette. Focus
 * that arrives with a window's activation is passed along the tab chain to a widget not marked as
 * keyboard-only.
 */
#include "app/kit/hover/ControlHover.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/platform/text/LiteralMnemonicText.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {
constexpr double hoverNeutralThreshold = 0.02;
constexpr double hoverRestingOpacity = 0.86;
constexpr double hoverDarkGrey = 0.18;

}  // namespace

// Multiplies the alpha, so it must run once per colour: 0.5 becomes 0.2, and a second pass would
// give 0.08.
QColor dimmedUnless(QColor colour, bool enabled) {
  if (!enabled) colour.setAlphaF(colour.alphaF() * static_cast<float>(HoverButton::disabledOpacity));
  return colour;
}

QIcon symbolIconDimmedWhenDisabled(const QString& systemName, const QColor& tint, int sizePx) {
  QIcon icon;
  icon.addPixmap(symbolIcon(systemName, tint, sizePx).pixmap(sizePx, sizePx), QIcon::Normal);
  icon.addPixmap(symbolIcon(systemName, dimmedUnless(tint, false), sizePx).pixmap(sizePx, sizePx), QIcon::Disabled);
  return icon;
}

QColor hoverForegroundColor(const QColor& base, bool interactive, bool hovered, bool enabled, bool lightInk) {
  if (!interactive || !enabled) return base;
  const QColor rgb = base.toRgb();
  const double high = std::max({rgb.redF(), rgb.greenF(), rgb.blueF()});
  const double low = std::min({rgb.redF(), rgb.greenF(), rgb.blueF()});
  // Neutral means the channels lie within 0.02 of each other: (0.50, 0.51, 0.50) counts, (0.50,
  // 0.55, 0.50) keeps its colour. A fully transparent colour is left out, or hovering would make
  // it appear as opaque white or black.
  const bool neutral = high - low < hoverNeutralThreshold && rgb.alphaF() > 0;
  // The two ranges overlap: a grey of 0.5 takes part under either ink, while 0.3 does so under
  // dark ink alone.
  const bool matchesInk = lightInk ? low >= 0.45 : high <= 0.55;
  if (!neutral || !matchesInk) return base;
  if (hovered) return lightInk ? QColor(Qt::white) : QColor(Qt::black);
  if (lightInk) {
    // Resting can lower the alpha but not raise it: a white at 0.6 is already fainter than 0.86
    // and stays as it is.
    if (low > 0.9 && rgb.alphaF() > hoverRestingOpacity) {
      QColor resting = rgb;
      resting.setAlphaF(hoverRestingOpacity);
      return resting;
    }
    return base;
  }
  // Here the lightness changes and the alpha stays: opaque black becomes opaque grey 0.18, while
  // black at alpha 0.5 is returned as it came.
  if (high < 0.1 && rgb.alphaF() > hoverRestingOpacity) return QColor::fromRgbF(hoverDarkGrey, hoverDarkGrey, hoverDarkGrey, rgb.alphaF());
  return base;
}

void markKeepsItsInkUnderThePointer(QWidget& button, bool keeps) {
  button.setProperty("orvantaKeepsItsInkUnderThePointer", keeps);
}

bool keepsItsInkUnderThePointer(const QWidget& button) {
  return button.property("orvantaKeepsItsInkUnderThePointer").toBool();
}

namespace {

// Child and event filter of its button, so it is deleted along with it and needs no other owner.
// It lets each event pass on to the button.
class PlatformButtonHover final : public QObject {
 public:
  PlatformButtonHover(QAbstractButton& button, std::optional<bool> lightInk, std::function<void()> recoloured)
      : QObject(&button), button_(button), lightInk_(lightInk), recoloured_(std::move(recoloured)) {
    button.installEventFilter(this);
    // May already run recoloured_, so whatever the callback uses must be ready when
    // giveHoverLook() is called.
    apply();
  }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Enter: hovered_ = true; break;
      case QEvent::Leave:
      case QEvent::Hide: hovered_ = false; break;
      case QEvent::EnabledChange: break;
      // Its own change of the label colour comes back here unchanged.
      case QEvent::PaletteChange:
        if (lightInk_) return false;
        break;
      default: return false;
    }
    apply();
    return false;
  }

 private:
  // Derives the label colour from ink, hover flag and enabled state. Without a given ink, a window
  // lightness of 0.2 means light ink and 0.8 dark.
  void apply() {
    // The disabled group stays the style's, dimmed.
    const bool lightInk = lightInk_.value_or(button_.palette().color(QPalette::Window).lightnessF() < 0.5);
    const QColor label = controlForegroundColor(lightInk, hovered_, button_.isEnabled());
    QPalette colours = button_.palette();
    // Ends the recursion: setPalette() below sends a PaletteChange that can lead back here, where
    // the colour now matches. It also keeps recoloured_ from running when nothing changed.
    if (colours.color(QPalette::Active, QPalette::ButtonText) == label &&
        colours.color(QPalette::Inactive, QPalette::ButtonText) == label)
      return;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) colours.setColor(group, QPalette::ButtonText, label);
    button_.setPalette(colours);
    if (recoloured_) recoloured_();
  }

  QAbstractButton& button_;
  std::optional<bool> lightInk_;
  std::function<void()> recoloured_;
  bool hovered_ = false;
};

}  // namespace

void giveHoverLook(QAbstractButton& button, bool lightInk, std::function<void()> recoloured) {
  new PlatformButtonHover(button, lightInk, std::move(recoloured));
}

void giveHoverLook(QAbstractButton& button) { new PlatformButtonHover(button, std::nullopt, {}); }

void paintKeyboardFocusRing(QPainter& painter, const QWidget& widget, const QRectF& ring, const QColor& color,
                            double radius) {
  if (!widget.hasFocus() || !widget.window()->testAttribute(Qt::WA_KeyboardFocusChange)) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The pen straddles the path, 0.75 to each side, so a caller must inset `ring` by at least that
  // or the widget's edge cuts it.
  painter.setPen(QPen(color, 1.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(ring, radius, radius);
  painter.restore();
}

namespace {
constexpr const char* keyboardOnlyFocusProperty = "keyboardOnlyFocus";
}  // namespace

void markKeyboardOnlyFocus(QWidget& button) { button.setProperty(keyboardOnlyFocusProperty, true); }

namespace {

// Moves the focus to the next usable stop of the same window. The chain is a ring, so meeting the
// button again means there is none, and the focus is dropped.
void handFocusOn(QWidget& button) {
  QWidget* window = button.window();
  for (QWidget* next = button.nextInFocusChain(); next != nullptr && next != &button; next = next->nextInFocusChain()) {
    // The chain can also hold the window itself and widgets that take no Tab focus. Skipping
    // marked buttons keeps the receiver from handing the focus on again.
    if (next == window || next->window() != window || !next->isVisible() || !next->isEnabled() ||
        (next->focusPolicy() & Qt::TabFocus) == 0 || next->property(keyboardOnlyFocusProperty).toBool()) {
      continue;
    }
    next->setFocus(Qt::ActiveWindowFocusReason);
    return;
  }
  button.clearFocus();
}

}  // namespace

// Meant for focusInEvent(): true means the focus has already moved or been cleared, so the caller
// must not treat the button as focused. False covers a focus for another reason, a window in
// keyboard use and the postponed case of a held button.
bool handOnActivationFocus(QWidget& button, const QFocusEvent& event) {
  QWidget* window = button.window();
  if (event.reason() != Qt::ActiveWindowFocusReason || window->testAttribute(Qt::WA_KeyboardFocusChange)) return false;
  // The press that activated the window may still be held on this button:
  // losing the focus now would let it go without its click. It hands the
  // focus on once released.
  if (auto* pressed = qobject_cast<QAbstractButton*>(&button); pressed != nullptr && pressed->isDown()) {
    // Queued, since released is emitted before clicked: the focus moves after the click has been
    // delivered. Single-shot, or each later release would move it too. With the button as context,
    // the call is dropped if the click deletes it.
    QObject::connect(
        pressed, &QAbstractButton::released, pressed,
        [pressed] {
          if (pressed->hasFocus()) handFocusOn(*pressed);
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    return false;
  }
  handFocusOn(button);
  return true;
}

// The button's text holds a literal ampersand doubled: "A && B" is measured and drawn as "A & B".
QString HoverButton::shownText() const { return QString(text()).replace(QStringLiteral("&&"), QStringLiteral("&")); }

HoverButton::HoverButton(QString text, QWidget* parent) : QAbstractButton(parent) {
  // Titles come from data: an "&" in one is a character, not a mnemonic.
  setText(literalMnemonicText(std::move(text)));
  // Tab reaches it; a click leaves the focus where it was.
  setFocusPolicy(Qt::TabFocus);
  markKeyboardOnlyFocus(*this);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::ArrowCursor);
}

void HoverButton::setLightInk(bool lightInk) {
  if (lightInk_ == lightInk) return;
  lightInk_ = lightInk;
  update();
}

void HoverButton::setHoverColor(std::optional<QColor> color) {
  hoverColor_ = std::move(color);
  update();
}

void HoverButton::setTitleColor(std::optional<QColor> color) {
  if (titleColor_ == color) return;
  titleColor_ = std::move(color);
  update();
}

// The symbol counts in sizeHint(), so the layout is told as well; setters of mere colours just
// repaint.
void HoverButton::setLeadingSymbol(QString systemName) {
  if (leadingSymbol_ == systemName) return;
  leadingSymbol_ = std::move(systemName);
  updateGeometry();
  update();
}

void HoverButton::setTrailingSymbol(QString systemName) {
  if (trailingSymbol_ == systemName) return;
  trailingSymbol_ = std::move(systemName);
  updateGeometry();
  update();
}

void HoverButton::setTrailingText(QString text) {
  if (trailingText_ == text) return;
  trailingText_ = std::move(text);
  updateGeometry();
  update();
}

void HoverButton::setContentPadding(int horizontal, int vertical) {
  horizontalPadding_ = horizontal;
  verticalPadding_ = vertical;
  updateGeometry();
}

void HoverButton::setSymbolSize(int pixels) {
  if (symbolSize_ == pixels) return;
  symbolSize_ = pixels;
  updateGeometry();
  update();
}

void HoverButton::setSymbolWeight(QFont::Weight weight) {
  if (symbolWeight_ == weight) return;
  symbolWeight_ = weight;
  update();
}

void HoverButton::setSymbolFrame(int pixels) {
  if (symbolFrame_ == pixels) return;
  symbolFrame_ = pixels;
  updateGeometry();
}

void HoverButton::setSpacing(int pixels) {
  spacing_ = pixels;
  updateGeometry();
}

void HoverButton::setGround(QColor fill, std::optional<double> cornerRadius) {
  // Cards set their look on every refresh, many times a second while a deck plays.
  if (fill == ground_ && cornerRadius == groundRadius_) return;
  ground_ = std::move(fill);
  groundRadius_ = cornerRadius;
  update();
}

void HoverButton::setCentersContent(bool centers) {
  if (centers == centersContent_) return;
  centersContent_ = centers;
  update();
}

QColor HoverButton::labelColor() const {
  return dimmedUnless(controlForegroundColor(lightInk_, hovered_, isEnabled(), hoverColor_.value_or(QColor())),
                      isEnabled());
}

// `otherwise` is returned untouched because the callers here pass labelColor() or titleColor(),
// which are dimmed already; dimming again would take a disabled alpha of 0.4 down to 0.16.
QColor HoverButton::drawnColor(const std::optional<QColor>& own, const QColor& otherwise) const {
  if (!own) return otherwise;
  return dimmedUnless(hoverForegroundColor(*own, true, hovered_, isEnabled(), lightInk_), isEnabled());
}

QColor HoverButton::titleColor() const { return drawnColor(titleColor_, labelColor()); }

void HoverButton::setLeadingSymbolColor(std::optional<QColor> color) {
  if (leadingColor_ == color) return;
  leadingColor_ = std::move(color);
  update();
}

QColor HoverButton::leadingSymbolColor() const { return drawnColor(leadingColor_, titleColor()); }

void HoverButton::setTrailingSymbolColor(std::optional<QColor> color) {
  if (trailingSymbolColor_ == color) return;
  trailingSymbolColor_ = std::move(color);
  update();
}

QColor HoverButton::trailingSymbolColor() const { return drawnColor(trailingSymbolColor_, labelColor()); }

void HoverButton::setTrailingTextStyle(std::optional<QFont> font, std::optional<QColor> color) {
  if (trailingFont_ == font && trailingColor_ == color) return;
  trailingFont_ = std::move(font);
  trailingColor_ = std::move(color);
  updateGeometry();
  update();
}

QColor HoverButton::trailingTextColor() const { return drawnColor(trailingColor_, labelColor()); }

QColor HoverButton::groundColor() const { return ground_.isValid() ? dimmedWhenDisabled(ground_) : QColor(); }

QColor HoverButton::dimmedWhenDisabled(QColor colour) const { return dimmedUnless(std::move(colour), isEnabled()); }

namespace {
// Whole pixels that hold the text: the painter elides against its exact
// width, which rounding down would cut short.
int hoverTextWidth(const QFont& font, const QString& text) {
  return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}
}  // namespace

// Adds up the same parts that paintEvent() cuts off, so the two must change together, or the title
// is elided at its preferred size. With 8 pixels of horizontal padding, a 14-wide symbol, a gap of
// 6 and a title 40 wide: 16 + 14 + 6 + 40 = 76.
QSize HoverButton::sizeHint() const {
  const QFontMetrics metrics(font());
  int width = 2 * horizontalPadding_;
  int parts = 0;
  if (!leadingSymbol_.isEmpty()) {
    width += std::max(symbolFrame_, symbolSize_);
    ++parts;
  }
  if (!text().isEmpty()) {
    width += hoverTextWidth(font(), shownText());
    ++parts;
  }
  if (!trailingSymbol_.isEmpty()) {
    width += symbolSize_;
    ++parts;
  }
  if (!trailingText_.isEmpty()) {
    width += hoverTextWidth(trailingTextFont(), trailingText_);
    ++parts;
  }
  width += spacing_ * std::max(parts - 1, 0);
  const int height = std::max(metrics.height(), symbolSize_) + 2 * verticalPadding_;
  return {width, height};
}

QSize HoverButton::minimumSizeHint() const {
  const QSize hint = sizeHint();
  // The title may shrink to its ellipsis; the symbols and padding may not.
  const int fixedWidth = hint.width() - hoverTextWidth(font(), shownText());
  return {fixedWidth + hoverTextWidth(font(), QString(QChar(0x2026))), hint.height()};
}

// Works inwards from the edges: leading symbol, trailing symbol and trailing text each take their
// share off `area`, and the title is elided into what is left. Changing the order of the blocks
// changes the layout.
void HoverButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (ground_.isValid()) {
    const QRectF bounds = rect();
    const double radius = groundRadius_.value_or(std::min(bounds.width(), bounds.height()) / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(groundColor());
    painter.drawRoundedRect(bounds, radius, radius);
  }
  const QColor titleColour = titleColor();
  QRect area = rect().adjusted(horizontalPadding_, verticalPadding_, -horizontalPadding_, -verticalPadding_);
  if (centersContent_) {
    // Content wider than the button starts at the padding as if not centred. Otherwise 76 in an
    // area of 100 leaves 24, so it starts 12 further in.
    const int content = std::min(sizeHint().width() - 2 * horizontalPadding_, area.width());
    area.setLeft(area.left() + (area.width() - content) / 2);
    area.setWidth(content);
  }
  const auto drawSymbol = [&](const QString& name, int x, const QColor& tint) {
    const QRect box(x, area.center().y() - symbolSize_ / 2, symbolSize_, symbolSize_);
    symbolIcon(name, tint, symbolSize_, symbolWeight_).paint(&painter, box);
  };
  if (!leadingSymbol_.isEmpty()) {
    const int frame = std::max(symbolFrame_, symbolSize_);
    drawSymbol(leadingSymbol_, area.left() + (frame - symbolSize_) / 2, leadingSymbolColor());
    area.setLeft(area.left() + frame + spacing_);
  }
  if (!trailingSymbol_.isEmpty()) {
    // QRect::right() is the last pixel inside, hence the + 1: in 0 to 99 a 14-wide symbol starts
    // at 86 and fills 86 to 99. The next right edge is 79, which leaves the 6 pixels of spacing.
    drawSymbol(trailingSymbol_, area.right() - symbolSize_ + 1, trailingSymbolColor());
    area.setRight(area.right() - symbolSize_ - spacing_);
  }
  if (!trailingText_.isEmpty()) {
    painter.setPen(trailingTextColor());
    painter.setFont(trailingTextFont());
    painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, trailingText_);
    area.setRight(area.right() - hoverTextWidth(trailingTextFont(), trailingText_) - spacing_);
  }
  // In a button narrower than its symbols and padding `area` has a negative width, which counts as
  // 0 for the elision.
  if (!text().isEmpty()) {
    painter.setPen(titleColour);
    painter.setFont(font());
    // Plain text, one line, cut at the end.
    const QString shown = QFontMetrics(font()).elidedText(shownText(), Qt::ElideRight, std::max(area.width(), 0));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  }
  paintKeyboardFocusRing(painter, *this, QRectF(rect()).adjusted(1, 1, -1, -1), titleColour, groundRadius_.value_or(5));
}

void HoverButton::focusInEvent(QFocusEvent* event) {
  if (!handOnActivationFocus(*this, *event)) QAbstractButton::focusInEvent(event);
}

void HoverButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  // Set before hoverChanged(), whose override reads it back through isHovered().
  hovered_ = true;
  update();
  hoverChanged();
}

void HoverButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  hovered_ = false;
  update();
  hoverChanged();
}

void HoverButton::hideEvent(QHideEvent* event) {
  QAbstractButton::hideEvent(event);
  hovered_ = false;
  hoverChanged();
}

void HoverButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  // A font change alters the widths in sizeHint(), the enabled state alters the ink. hovered_ is
  // left alone, so a button enabled again under the pointer can light up at once.
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) {
    updateGeometry();
    update();
  }
  if (event->type() == QEvent::EnabledChange) hoverChanged();
}

// Keeps the pointer without owning the label, which must live as long as the button gets hover and
// enabled changes, since hoverChanged() writes to each stored one. The colour kept is the base,
// from which the shown one is worked out anew each time.
void HoverLabelsButton::addText(QLabel* label, const QColor& colour) {
  texts_.emplace_back(label, colour);
  hoverChanged();
}

void HoverLabelsButton::addSymbol(QLabel* label, QString systemName, const QColor& colour, int sidePx,
                                  QFont::Weight weight, bool followsHover) {
  symbols_.push_back({label, std::move(systemName), colour, sidePx, weight, followsHover});
  hoverChanged();
}

QSize HoverLabelsButton::sizeHint() const { return layout() ? layout()->sizeHint() : HoverButton::sizeHint(); }

QSize HoverLabelsButton::minimumSizeHint() const {
  return layout() ? layout()->minimumSize() : HoverButton::minimumSizeHint();
}

QColor HoverLabelsButton::shown(const QColor& colour) const {
  return hoverForegroundColor(colour, true, isHovered(), isEnabled(), lightInk());
}

void HoverLabelsButton::hoverChanged() {
  // Each label by itself: under a style sheet a label does not take its
  // colours from the button it sits in. Inside a button a label draws in
  // the button-text role.
  for (const auto& [label, colour] : texts_) {
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, shown(colour));
    colours.setColor(QPalette::ButtonText, shown(colour));
    label->setPalette(colours);
  }
  for (const Symbol& symbol : symbols_) {
    const QColor tint = symbol.followsHover ? shown(symbol.colour) : symbol.colour;
    // The tint is part of the pixmap, so each change renders it again, at the widget's pixel ratio
    // to stay sharp: side 16 at ratio 2 asks for 32 by 32 pixels.
    symbol.label->setPixmap(symbolIcon(symbol.name, tint, symbol.side, symbol.weight)
                                .pixmap(QSize(symbol.side, symbol.side), devicePixelRatioF()));
  }
}

}  // namespace Orvanta
