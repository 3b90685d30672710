/*
 * Paints tool buttons, meter bars, scroll bars and rounded grounds by hand, and hands palettes to
 * controls the style still draws. The buttons, meters, grounds and scroll handles share one
 * rounded fill. Setters for looks, bar colours, grounds and inks compare with what is stored
 * before they repaint, so calling them again with equal values costs little. State needed on a
 * widget of another class is kept with that widget: an event filter as its child, a style parented
 * to it, or a dynamic property.
 */
#include "app/kit/controls/DesktopPaintedControls.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QFocusEvent>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"

namespace Orvanta {

void fillRoundedBox(QPainter& painter, const QRectF& rect, double radius, const QColor& colour) {
  if (colour.alpha() == 0 || rect.isEmpty()) return;
  if (radius <= 0) {
    painter.fillRect(rect, colour);
    return;
  }
  // A style sheet clips a plain fill to the rounded outline.
  QPainterPath outline;
  // The radius is held to half the shorter side: a box of 40 by 24 asked for radius 20 gets 12,
  // which makes a pill.
  const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
  outline.addRoundedRect(rect, r, r);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Intersecting keeps a clip the caller has set, and the save and restore around it keep this one
  // from leaking into later drawing.
  painter.setClipPath(outline, Qt::IntersectClip);
  painter.fillRect(rect, colour);
  painter.restore();
}

DesktopPaintedButton::DesktopPaintedButton(QWidget* parent) : QToolButton(parent) { markKeyboardOnlyFocus(*this); }

void DesktopPaintedButton::focusInEvent(QFocusEvent* event) {
  // When the helper reports that it has handed the focus on, the base class must not handle the
  // event as well.
  if (!handOnActivationFocus(*this, *event)) QToolButton::focusInEvent(event);
}

QColor DesktopPaintedButton::textColor() const {
  return hovered_ && isEnabled() && look_.hoverText.isValid() ? look_.hoverText : look_.text;
}

void DesktopPaintedButton::setHovered(bool hovered) {
  if (hovered_ == hovered) return;
  hovered_ = hovered;
  // The state is stored in either case, so a look set later under the pointer is right at once;
  // only the repaint depends on a hover ink.
  if (look_.hoverText.isValid()) update();
}

void DesktopPaintedButton::enterEvent(QEnterEvent* event) {
  QToolButton::enterEvent(event);
  setHovered(true);
}

void DesktopPaintedButton::leaveEvent(QEvent* event) {
  QToolButton::leaveEvent(event);
  setHovered(false);
}

// A button hidden under the pointer gets no leave: it comes back at rest.
void DesktopPaintedButton::hideEvent(QHideEvent* event) {
  QToolButton::hideEvent(event);
  setHovered(false);
}

void DesktopPaintedButton::changeEvent(QEvent* event) {
  QToolButton::changeEvent(event);
  // The hover ink applies to an enabled button only, so enabling or disabling under the pointer
  // changes the text's colour.
  if (event->type() == QEvent::EnabledChange && look_.hoverText.isValid()) update();
}

void DesktopPaintedButton::setLook(const PaintedBoxLook& look) {
  if (look == look_) return;
  // Only the padding and the presence of a border enter the size hint. A change of colour or
  // radius repaints without asking the layout again.
  const bool resized = look.padding != look_.padding || look.border.isValid() != look_.border.isValid();
  look_ = look;
  if (resized) updateGeometry();
  update();
}

QSize DesktopPaintedButton::sizeHint() const {
  // As QToolButton measures: its icon's room unless it shows text alone.
  QSize content;
  if (!icon().isNull() || text().isEmpty()) {
    content = iconSize();
  } else {
    const QFontMetrics metrics = fontMetrics();
    content = metrics.size(Qt::TextShowMnemonic, text());
    content.rwidth() += metrics.horizontalAdvance(QLatin1Char(' ')) * 2;
  }
  const int outline = look_.border.isValid() ? 1 : 0;
  // A text of 50 by 16 with spaces 4 wide makes the content 58 by 16. With 3 added each way,
  // padding of 6 at the sides and 2 above and below, and a border, the hint is 75 by 25.
  return content + QSize(3, 3) +
         QSize(look_.padding.left() + look_.padding.right() + 2 * outline,
               look_.padding.top() + look_.padding.bottom() + 2 * outline);
}

void DesktopPaintedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF box = rect();
  const QColor fill =
      isChecked() && look_.checkedBackground.isValid() ? look_.checkedBackground : look_.background;
  fillRoundedBox(painter, box, look_.radius, fill);
  const int outline = look_.border.isValid() ? 1 : 0;
  if (outline) {
    // Each edge its full length, so the corners take the colour twice as
    // under a style sheet.
    const int w = width();
    const int h = height();
    for (const QRect edge : {QRect(0, 0, w, 1), QRect(0, h - 1, w, 1), QRect(0, 0, 1, h), QRect(w - 1, 0, 1, h)}) {
      painter.fillRect(edge, look_.border);
    }
  }
  const QRect content = rect().marginsRemoved(look_.padding + QMargins(outline, outline, outline, outline));
  // An icon takes the place of the text altogether, as in the size hint, so the two must keep the
  // same test.
  if (!icon().isNull()) {
    QRect place(QPoint(), iconSize());
    place.moveCenter(content.center());
    icon().paint(&painter, place, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    paintFocusRing(painter);
    return;
  }
  painter.setPen(textColor());
  painter.setFont(font());
  // A layout short of room squeezes the button: its side padding gives way
  // first, then its text is cut at the tail, as a label's would be, rather
  // than clipped at both ends.
  const QFontMetrics metrics = fontMetrics();
  const int wanted = metrics.size(Qt::TextShowMnemonic, text()).width();
  QRect room = content;
  // In a button 60 wide with side padding 10 and a border, the content is 38 wide. A text of 45
  // does not fit there, but fits the 58 between the borders and is drawn whole; one of 70 is cut
  // with an ellipsis.
  if (wanted > content.width()) {
    room.setLeft(outline);
    room.setRight(width() - 1 - outline);
  }
  const bool fits = wanted <= room.width();
  painter.drawText(room, Qt::AlignCenter | Qt::TextShowMnemonic,
                   fits ? text() : metrics.elidedText(text(), Qt::ElideRight, room.width(), Qt::TextShowMnemonic));
  paintFocusRing(painter);
}

// In the text's colour; a button without text (a preset dot) rings itself in
// the window's.
void DesktopPaintedButton::paintFocusRing(QPainter& painter) const {
  const QColor ink = look_.text.isValid() ? look_.text : palette().color(QPalette::WindowText);
  paintKeyboardFocusRing(painter, *this, QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), ink, look_.radius);
}

DesktopMeterBar::DesktopMeterBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  // The handler asks for a repaint only when the fill moves by a whole pixel: in a bar 100 wide
  // with range 0 to 1000, going from 500 to 504 stays at 50.
  connect(this, &QProgressBar::valueChanged, this, [this] {
    if (filledWidth() != paintedFill_) update();
  });
}

void DesktopMeterBar::setColours(const QColor& track, const QColor& fill, int radius) {
  if (track == track_ && fill == fill_ && radius == radius_) return;
  track_ = track;
  fill_ = fill;
  radius_ = radius;
  update();
}

int DesktopMeterBar::filledWidth() const {
  // The difference is taken in doubles because the ends of the int range would overflow an int.
  const double span = double(maximum()) - double(minimum());
  // An empty range, such as 0 to 0, fills nothing, which also avoids the division by zero.
  if (span <= 0) return 0;
  return int((double(value()) - double(minimum())) / span * width());
}

void DesktopMeterBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  fillRoundedBox(painter, rect(), radius_, track_);
  // Remembered as what is now on the screen; the valueChanged handler compares against it.
  paintedFill_ = filledWidth();
  if (paintedFill_ > 0) fillRoundedBox(painter, QRectF(0, 0, paintedFill_, height()), radius_, fill_);
}

namespace {

// Paints under a widget without subclassing it. The filter sees the paint event before the widget
// does, fills the box and lets the event go on, so the widget's own drawing lands on top.
class RoundedBackground : public QObject {
 public:
  RoundedBackground(QWidget& widget) : QObject(&widget) { widget.installEventFilter(this); }
  QColor colour;
  int radius = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* widget = static_cast<QWidget*>(watched);
      // This painter has to end before the widget opens its own on the same surface, hence its
      // scope inside the branch.
      QPainter painter(widget);
      fillRoundedBox(painter, widget->rect(), radius, colour);
    }
    return false;
  }
};

// The thin bar's geometry and drawing: no arrows, the groove the whole bar.
class ThinScrollBarStyle : public QProxyStyle {
 public:
  ThinScrollBarStyle(int width, int minimumHandle) : width_(width), minimumHandle_(minimumHandle) {}
  QColor handle;

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_ScrollBarExtent) return width_;
    if (metric == PM_ScrollBarSliderMin) return minimumHandle_;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, part, widget);
    const bool vertical = bar->orientation == Qt::Vertical;
    const QRect whole = option->rect;
    const int room = vertical ? whole.height() : whole.width();
    int length = room;
    // Without a range there is nothing to scroll and the handle fills the whole bar.
    if (bar->maximum != bar->minimum) {
      const auto range = static_cast<qint64>(bar->maximum) - bar->minimum;
      // The handle's share is the page against the whole document: range 300, page 100 and 200
      // pixels of room give 100 * 200 / 400 = 50. The 64-bit product keeps large values from
      // overflowing.
      length = static_cast<int>(qint64(bar->pageStep) * room / (range + bar->pageStep));
      if (length < minimumHandle_ || range > INT_MAX / 2) length = minimumHandle_;
      // On a bar shorter than the minimum handle the handle shrinks to the bar, so the travel
      // below never goes negative.
      length = std::min(length, room);
    }
    // The position is mapped onto the travel left over, room - length. With a handle of 50 in 200
    // pixels, position 150 of 300 starts at 75.
    const int start = (vertical ? whole.top() : whole.left()) +
                      sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, room - length,
                                              bar->upsideDown);
    const QRect slider = vertical ? QRect(whole.left(), start, whole.width(), length)
                                  : QRect(start, whole.top(), length, whole.height());
    switch (part) {
      case SC_ScrollBarGroove: return whole;
      case SC_ScrollBarSlider: return slider;
      case SC_ScrollBarSubPage:
        return vertical ? QRect(whole.topLeft(), slider.topRight()) : QRect(whole.topLeft(), slider.bottomLeft());
      case SC_ScrollBarAddPage:
        return vertical ? QRect(slider.bottomLeft(), whole.bottomRight())
                        : QRect(slider.topRight(), whole.bottomRight());
      // The arrow parts have no extent, so they take no room from the groove.
      case SC_ScrollBarSubLine:
        return vertical ? QRect(whole.left(), whole.top(), whole.width(), 0)
                        : QRect(whole.left(), whole.top(), 0, whole.height());
      case SC_ScrollBarAddLine:
        return vertical ? QRect(whole.left(), whole.bottom() + 1, whole.width(), 0)
                        : QRect(whole.right() + 1, whole.top(), 0, whole.height());
      default: return {};
    }
  }

  SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& point,
                                   const QWidget* widget) const override {
    if (control != CC_ScrollBar) return QProxyStyle::hitTestComplexControl(control, option, point, widget);
    // The slider is asked first because the page rectangles, built from inclusive corners, share
    // its end rows or columns. A press there has to grab the handle, not scroll a page.
    for (const SubControl part : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
      if (subControlRect(control, option, part, widget).contains(point)) return part;
    }
    return SC_None;
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    if (control != CC_ScrollBar) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    // Only the handle is drawn; the groove stays unpainted and shows what lies behind the bar.
    const QRect slider = subControlRect(control, option, SC_ScrollBarSlider, widget);
    fillRoundedBox(*painter, slider, width_ / 2.0, handle);
  }

 private:
  int width_;
  int minimumHandle_;
};

}  // namespace

void paintRoundedBackground(QWidget& widget, const QColor& colour, int radius) {
  // No meta-object of its own: findChild would take any child for it.
  RoundedBackground* background = nullptr;
  for (QObject* child : widget.children()) {
    if ((background = dynamic_cast<RoundedBackground*>(child))) break;
  }
  // Made on the first call and owned by the widget; later calls find it again and change its
  // values, so filters do not pile up.
  if (!background) background = new RoundedBackground(widget);
  if (background->colour == colour && background->radius == radius) return;
  background->colour = colour;
  background->radius = radius;
  widget.update();
}

void makeThinScrollBar(QScrollBar& bar, const QColor& handle, int width, int minimumHandle) {
  // The width and the minimum handle are taken when the style is made. A later call on the same
  // bar changes the handle's colour only.
  auto* style = dynamic_cast<ThinScrollBarStyle*>(bar.style());
  if (!style) {
    style = new ThinScrollBarStyle(width, minimumHandle);
    // setStyle does not take ownership, so the parent is what deletes the style with its bar.
    style->setParent(&bar);
    bar.setStyle(style);
  }
  if (style->handle == handle) return;
  style->handle = handle;
  bar.update();
}

void PlainDisclosureHeader::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  // With hover, press, checked and raised states removed, the label looks the same whatever the
  // pointer does. Drawing the label element alone leaves out the button's panel.
  option.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On | QStyle::State_Raised);
  // Where the style's own tool button puts its label, inside its frame.
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
  option.rect = rect().adjusted(frame, frame, -frame, -frame);
  painter.drawControl(QStyle::CE_ToolButtonLabel, option);
}

void setInkColour(QWidget& widget, const QColor& colour) {
  // An equal palette would still repaint the widget.
  const QPalette current = widget.palette();
  // Matching colours that are merely inherited do not count. Without a palette of its own the
  // widget would follow the next change of its parent's, so the ink is set all the same.
  if (widget.testAttribute(Qt::WA_SetPalette) && current.color(QPalette::WindowText) == colour &&
      current.color(QPalette::ButtonText) == colour && current.color(QPalette::Text) == colour) {
    return;
  }
  QPalette colours = current;
  colours.setColor(QPalette::WindowText, colour);
  colours.setColor(QPalette::ButtonText, colour);
  colours.setColor(QPalette::Text, colour);
  widget.setPalette(colours);
}

void tintProminent(QAbstractButton* button, std::optional<QColor> theme) {
  QPalette tinted = button->palette();
  const QColor face = theme.value_or(tinted.color(QPalette::Active, QPalette::Highlight));
  // The disabled group is left alone, so a disabled button does not show the tint as its face.
  for (const auto group : {QPalette::Active, QPalette::Inactive}) tinted.setColor(group, QPalette::Button, face);
  // The style draws the face lighter than the tint: a light tint takes the
  // black label that reads there.
  button->setPalette(withLabelOnFill(tinted, face));
  // The mark makes takeDesktopControlsLookInside pass this button by; without it the next walk
  // would replace the tinted palette.
  markFaceOfItsOwn(*button);
}

void markFaceOfItsOwn(QWidget& control) { control.setProperty("orvantaFaceOfItsOwn", true); }

// A control never marked has no such property, and the invalid variant reads as false.
bool hasFaceOfItsOwn(const QWidget& control) { return control.property("orvantaFaceOfItsOwn").toBool(); }

void takeDesktopControlsLook(QWidget& control, bool darkAppearance) {
  QPalette desktop = desktopControlsPalette(DesktopDashboardPalette::forDarkAppearance(darkAppearance),
                                            control.palette().color(QPalette::Highlight), control.palette());
  if (qobject_cast<QCheckBox*>(&control) || qobject_cast<QRadioButton*>(&control)) {
    // Only the indicator (its face, frame and mark) takes the look: the
    // label lies on the view's ground and keeps following the view's ink.
    QPalette colours = control.palette();
    // The other roles, WindowText among them, are kept from the control's present palette.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Text})
        colours.setColor(group, role, desktop.color(group, role));
    desktop = colours;
  }
  control.setPalette(desktop);
}

void takeDesktopControlsLookInside(QWidget& root, bool darkAppearance) {
  // Reaches descendants at every depth but not the root itself, and only those that exist now: a
  // control made later needs another call.
  for (QWidget* control : root.findChildren<QWidget*>()) {
    const auto* push = qobject_cast<QPushButton*>(control);
    const bool bordered = (push && !push->isFlat()) || qobject_cast<QComboBox*>(control) ||
                          qobject_cast<QAbstractSpinBox*>(control) || qobject_cast<QCheckBox*>(control) ||
                          qobject_cast<QRadioButton*>(control);
    // The window test leaves out controls of dialogs and popups that are parented in this tree but
    // shown on a ground of their own.
    if (bordered && !hasFaceOfItsOwn(*control) && control->window() == root.window())
      takeDesktopControlsLook(*control, darkAppearance);
  }
}

// The active group is named outright, so the ink does not change when the window loses focus or
// the button is disabled.
QColor labelInk(const QAbstractButton& button) { return button.palette().color(QPalette::Active, QPalette::ButtonText); }

void hideMenuArrow(QToolButton& button) {
  // This replaces any style sheet set on the button itself before.
  button.setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
}

QColor sheetRgbaColour(const QColor& colour) {
  QColor cut = colour;
  // The alpha passes through three decimals and is then cut, not rounded: 100 of 255 becomes
  // 0.392, which is 99.96 and ends as 99.
  cut.setAlpha(static_cast<int>(QString::number(colour.alphaF(), 'f', 3).toDouble() * 255));
  return cut;
}

}  // namespace Orvanta
