#pragma once
// Small desktop controls that draw their own box, text and icon instead of
// taking a style sheet. One sheet anywhere brings Qt's style sheet style and
// its rule caches into the process (over a megabyte at start), and a sheet
// on a widget puts that style on every widget below it. These draw what the
// sheets drew, pixel for pixel: a filled, optionally rounded and outlined box
// with its padding, the text or icon centred in it; press changes nothing,
// as the sheets had no rules for it, and hover only where a look gives a
// hover text colour.
//
// Thread: the GUI thread.
#include <QColor>
#include <QMargins>
#include <QProgressBar>
#include <QToolButton>

#include <optional>

class QAbstractButton;
class QPainter;
class QScrollBar;

namespace Orvanta {

struct PaintedBoxLook {
  QColor text;
  QColor background = Qt::transparent;
  // The background of a checked button; invalid: the same as unchecked.
  QColor checkedBackground;
  // A one-pixel outline; invalid: none.
  QColor border;
  int radius = 0;
  QMargins padding;
  // The text while the pointer is over the enabled button; invalid: the
  // same as at rest.
  QColor hoverText;

  friend bool operator==(const PaintedBoxLook&, const PaintedBoxLook&) = default;
};

// Fills `rect` rounded by `radius` as a style sheet's background does.
void fillRoundedBox(QPainter& painter, const QRectF& rect, double radius, const QColor& colour);

// A tool button drawn in a PaintedBoxLook: its text (or, given one, its
// icon alone) centred in the box. Its size hint is the icon's room or the
// text's with two spaces, and the padding, the outline and three pixels, as
// Qt's style sheet style measures a tool button. Squeezed below it, the side
// padding gives way before the text is cut.
class DesktopPaintedButton : public QToolButton {
 public:
  explicit DesktopPaintedButton(QWidget* parent = nullptr);
  void setLook(const PaintedBoxLook& look);
  const PaintedBoxLook& look() const { return look_; }
  bool isHovered() const { return hovered_; }
  // What the text is drawn in right now.
  QColor textColor() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void paintFocusRing(QPainter& painter) const;
  void setHovered(bool hovered);

  PaintedBoxLook look_;
  bool hovered_ = false;
};

// A flat bar: a rounded track and the filled share of it in front. It
// repaints when the share moves a pixel (QProgressBar's own test counts
// from what its own painting last drew, which this bar never runs).
// A disclosure's title button in the plain style: its icon or arrow and its
// title only, never the style's raised panel or frame under the pointer or
// while checked (open).
class PlainDisclosureHeader : public QToolButton {
 public:
  explicit PlainDisclosureHeader(QWidget* parent = nullptr) : QToolButton(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class DesktopMeterBar : public QProgressBar {
 public:
  explicit DesktopMeterBar(QWidget* parent = nullptr);
  void setColours(const QColor& track, const QColor& fill, int radius);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int filledWidth() const;

  QColor track_;
  QColor fill_;
  int radius_ = 0;
  int paintedFill_ = -1;
};

// Paints `widget`'s background as a rounded box (before its own painting);
// called again it changes the colour.
void paintRoundedBackground(QWidget& widget, const QColor& colour, int radius);

// A scroll bar `width` thick with no arrows and no track: only a rounded
// handle of `handle` colour, at least `minimumHandle` long.
void makeThinScrollBar(QScrollBar& bar, const QColor& handle, int width, int minimumHandle);

// The text colours of `widget` (label text, button text, editable text).
void setInkColour(QWidget& widget, const QColor& colour);

// The prominent bordered button: a face of `theme` (none: the scheme's
// highlight) with its label white, or black where black reads better on
// it (inkOnFill); disabled, the scheme's own grey.
void tintProminent(QAbstractButton* button, std::optional<QColor> theme);
// A control whose face the design colours itself (a prominent button's
// tint) says so, for the checks that hold a face to the look of its ground.
void markFaceOfItsOwn(QWidget& control);
bool hasFaceOfItsOwn(const QWidget& control);
// A bordered control (a default button, a picker, a stepper, a check box's
// or radio button's indicator) drawn as the standard controls of the dark
// or the light appearance's surface, keeping its highlight.
void takeDesktopControlsLook(QWidget& control, bool darkAppearance);
// Every bordered control inside `root`'s window but a face of its own.
void takeDesktopControlsLookInside(QWidget& root, bool darkAppearance);
// The enabled label colour of `button`: a tinted button's symbol takes it.
QColor labelInk(const QAbstractButton& button);

// A menu button that draws its own chevron (or needs none) without the
// style's menu arrow, which would sit over its label or beside its chevron.
void hideMenuArrow(QToolButton& button);

// `colour` as a style sheet's rgba() with three decimals gave it: the alpha
// cut, not rounded, to eight bits.
QColor sheetRgbaColour(const QColor& colour);

}  // namespace Orvanta
