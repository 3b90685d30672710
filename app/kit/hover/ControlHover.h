#pragma once
// The hover look shared by the desktop's plain buttons: labels rest in a
// neutral grey of the ink and turn pure white or black while the pointer is
// over an enabled button. `hoverForegroundColor` is the rule for colours
// drawn inside such a button (titles, glyphs): only neutral colours of the
// ink's own brightness take part; anything coloured keeps its colour.
//
// Owner: HoverButton is owned by its parent widget. Thread: main thread only
// for the widget; the colour rules are pure.
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QFocusEvent;
class QLabel;
class QPainter;

#include <functional>
#include <optional>
#include <vector>

namespace Orvanta {

// A colour inside a hover-tracking control (`interactive`): with light ink
// a near-white rests at 86 % opacity, with dark ink a near-black rests as
// grey 0.18; either turns pure white or black while hovered and enabled.
// Outside a control, disabled, or not neutral of the ink: unchanged.
QColor hoverForegroundColor(const QColor& base, bool interactive, bool hovered, bool enabled, bool lightInk);
// `colour` as a disabled control draws it (at HoverButton::disabledOpacity of
// its opacity) unless `enabled`.
QColor dimmedUnless(QColor colour, bool enabled);
// The symbol as an icon in `tint` whose disabled form is dimmed as above:
// the style's own disabled picture of a light symbol stays light.
QIcon symbolIconDimmedWhenDisabled(const QString& systemName, const QColor& tint, int sizePx = 16);

// A button whose ink, by the rule above, does not take the hover colour (a
// neutral of the other ink's brightness) says so, for the checks that look
// for buttons the pointer leaves unchanged.
void markKeepsItsInkUnderThePointer(QWidget& button, bool keeps);
bool keepsItsInkUnderThePointer(const QWidget& button);

// A button of the platform style given the desktop's hover look over it:
// its label rests at the control grey of `lightInk` and turns pure white or
// black while the pointer is over it and it is enabled; disabled, it keeps
// the style's dimmed label. `recoloured` runs after each change of the
// label colour (for an icon drawn in it).
void giveHoverLook(QAbstractButton& button, bool lightInk, std::function<void()> recoloured = {});
// The same look with no ink given: light exactly while the button's window
// colour is dark, followed when the appearance switches.
void giveHoverLook(QAbstractButton& button);

// A ring in `color` along `ring`, while `widget` has the focus and the
// keyboard moved it there (as the styles show focus); nothing otherwise.
void paintKeyboardFocusRing(QPainter& painter, const QWidget& widget, const QRectF& ring, const QColor& color,
                            double radius);

// The desktop's buttons take the focus only from the keyboard. A window's
// activation hands its first Tab stop the focus, which would let Space and
// Return press a header button instead of reaching the module: from a
// button marked by markKeyboardOnlyFocus, such a focus goes on to the next
// stop that is not one, or nowhere; a button still held by the press that
// activated the window keeps it until released, so that the press clicks.
// True when it was handed on at once.
void markKeyboardOnlyFocus(QWidget& button);
bool handOnActivationFocus(QWidget& button, const QFocusEvent& event);

// The plain button of the desktop controls (the platform's hover button
// style): an optional leading symbol, a title, an optional trailing symbol,
// drawn in controlForegroundColor, on an optional ground; the hover flag
// follows the pointer and drops when the button is hidden, so a button
// removed under the pointer does not come back hovered. Disabled, its ink
// and ground are dimmed to `disabledOpacity` of their alpha and it never
// shows the hover.
class HoverButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr double disabledOpacity = 0.4;

  explicit HoverButton(QString text = {}, QWidget* parent = nullptr);
  // The text as drawn: "&&" is one "&".
  QString shownText() const;

  void setLightInk(bool lightInk);
  bool lightInk() const { return lightInk_; }
  // The colour while hovered; none: white or black by ink.
  void setHoverColor(std::optional<QColor> color);
  // A title (and its leading glyph) drawn in its own colour through
  // hoverForegroundColor, as a title row inside the button is; none: the
  // label colour. The trailing symbol keeps the label colour.
  void setTitleColor(std::optional<QColor> color);
  // The leading symbol in a colour of its own, through hoverForegroundColor
  // as the title's is; none: the title's colour.
  void setLeadingSymbolColor(std::optional<QColor> color);
  QColor leadingSymbolColor() const;
  // Likewise the trailing symbol; none: the label colour.
  void setTrailingSymbolColor(std::optional<QColor> color);
  QColor trailingSymbolColor() const;
  void setLeadingSymbol(QString systemName);
  const QString& leadingSymbol() const { return leadingSymbol_; }
  void setTrailingSymbol(QString systemName);  // empty hides it
  const QString& trailingSymbol() const { return trailingSymbol_; }
  // A text at the trailing end, before the trailing symbol, in the label
  // colour (a count beside a chevron); the title keeps the leading end.
  void setTrailingText(QString text);  // empty hides it
  const QString& trailingText() const { return trailingText_; }
  // The trailing text in a font of its own, and in its own colour through
  // hoverForegroundColor as the title's is; none: the button's font and the
  // label colour.
  void setTrailingTextStyle(std::optional<QFont> font, std::optional<QColor> color);
  QFont trailingTextFont() const { return trailingFont_.value_or(font()); }
  QColor trailingTextColor() const;
  void setContentPadding(int horizontal, int vertical);
  void setSymbolSize(int pixels);
  int symbolSize() const { return symbolSize_; }
  // The symbols' weight: above normal thickens their strokes.
  void setSymbolWeight(QFont::Weight weight);
  QFont::Weight symbolWeight() const { return symbolWeight_; }
  // The width the leading symbol stands in, centred; 0: its own size.
  void setSymbolFrame(int pixels);
  void setSpacing(int pixels);
  // A fill behind the content: a rounded rectangle of `cornerRadius`, or
  // without one a capsule (a circle in a square button). Invalid: none.
  void setGround(QColor fill, std::optional<double> cornerRadius = std::nullopt);
  // The content centred in the button rather than from its leading edge.
  void setCentersContent(bool centers);

  bool isHovered() const { return hovered_; }
  // What the label (and the title) is drawn in right now.
  QColor labelColor() const;
  QColor titleColor() const;
  // The ground as painted right now; invalid without one.
  QColor groundColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  // After the hover flag or the enabled state changed: a button that tints
  // widgets of its own (labels stacked inside it) follows here.
  virtual void hoverChanged() {}
  // A colour of this button's own drawing, dimmed as its ink and ground are
  // while it is disabled.
  QColor dimmedWhenDisabled(QColor colour) const;
  // The title's, a symbol's or the trailing text's own colour through
  // hoverForegroundColor, dimmed while disabled; `otherwise` without one.
  QColor drawnColor(const std::optional<QColor>& own, const QColor& otherwise) const;

 private:
  bool lightInk_ = true;
  std::optional<QColor> hoverColor_;
  std::optional<QColor> titleColor_;
  std::optional<QColor> leadingColor_;
  std::optional<QColor> trailingSymbolColor_;
  QString leadingSymbol_;
  QString trailingSymbol_;
  QString trailingText_;
  std::optional<QFont> trailingFont_;
  std::optional<QColor> trailingColor_;
  int horizontalPadding_ = 0;
  int verticalPadding_ = 0;
  int symbolSize_ = 14;
  QFont::Weight symbolWeight_ = QFont::Normal;
  int symbolFrame_ = 0;
  int spacing_ = 6;
  QColor ground_;
  std::optional<double> groundRadius_;
  bool centersContent_ = false;
  bool hovered_ = false;
};

// A hover button whose content is a layout of labels of its own (a chip,
// a list row): each text and symbol handed to it is drawn in its colour
// through hoverForegroundColor, so that it takes the hover colour under the
// pointer as a title would; a symbol may keep its colour. Its size is its
// layout's.
class HoverLabelsButton : public HoverButton {
  Q_OBJECT
 public:
  using HoverButton::HoverButton;

  void addText(QLabel* label, const QColor& colour);
  void addSymbol(QLabel* label, QString systemName, const QColor& colour, int sidePx,
                 QFont::Weight weight = QFont::Normal, bool followsHover = true);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void hoverChanged() override;

 private:
  struct Symbol {
    QLabel* label;
    QString name;
    QColor colour;
    int side;
    QFont::Weight weight;
    bool followsHover;
  };
  QColor shown(const QColor& colour) const;
  std::vector<std::pair<QLabel*, QColor>> texts_;
  std::vector<Symbol> symbols_;
};

}  // namespace Orvanta
