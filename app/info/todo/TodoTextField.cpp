/*
 * Draws a line edit's insertion point and strike-through by hand, over what QLineEdit has painted.
 * A proxy style gives the platform's own caret no width, a timer flips the phase of the drawn one,
 * and focus, cursor and text changes start that phase again. Each change ends in update(), so
 * paintEvent alone does the drawing, from the colours and the phase held in the field.
 */
#include "app/info/todo/TodoTextField.h"

#include <cmath>

#include <QGuiApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>

namespace Orvanta {

namespace {

// The platform's insertion point is not drawn; the field draws its own.
class NoCaretStyle final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_TextCursorWidth) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

}  // namespace

TodoTextField::TodoTextField(QWidget* parent) : QLineEdit(parent) {
  // setStyle does not take ownership, so the field is made the style's parent and deletes it.
  auto* style = new NoCaretStyle;
  style->setParent(this);
  setStyle(style);
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  // The flash time covers a whole on and off cycle, so a phase is half of it: 1000 ms gives 500.
  // At 0 the interval is unused, as restartBlink does not start the timer.
  blink_.setInterval(flash > 0 ? flash / 2 : 500);
  connect(&blink_, &QTimer::timeout, this, [this] {
    caretOn_ = !caretOn_;
    update();
  });
  // A move or an edit shows the insertion point at once, as the platform does.
  connect(this, &QLineEdit::cursorPositionChanged, this, &TodoTextField::restartBlink);
  connect(this, &QLineEdit::textChanged, this, &TodoTextField::restartBlink);
}

void TodoTextField::setCaretColor(QColor colour) {
  if (colour == caret_) return;
  caret_ = colour;
  update();
}

void TodoTextField::setStrikeColor(std::optional<QColor> colour) {
  if (colour == strike_) return;
  strike_ = colour;
  update();
}

void TodoTextField::restartBlink() {
  caretOn_ = true;
  // Starting a running timer begins its interval anew, so the caret stays on for a full phase
  // after an edit. With flashing turned off in the platform it simply stays on.
  if (hasFocus() && QGuiApplication::styleHints()->cursorFlashTime() > 0) blink_.start();
  update();
}

void TodoTextField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  restartBlink();
}

void TodoTextField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  blink_.stop();
  update();
}

void TodoTextField::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  const bool struck = strike_.has_value() && !text().isEmpty();
  if (!struck && !showsCaret()) return;
  QPainter painter(this);
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  const QFontMetricsF metrics(font());
  // The line is laid out as QLineEdit lays it: centred, 2 in from the edge.
  const double top = area.top() + (area.height() - metrics.height()) / 2;
  const double baseline = top + metrics.ascent();
  if (struck) {
    constexpr double margin = 2;
    const double width = std::min(metrics.horizontalAdvance(text()), area.width() - 2 * margin);
    // The half puts the 1-wide pen on the middle of a pixel row: 20.3 rounds to 20 and is drawn at
    // 20.5, one sharp row instead of two faint ones.
    const double y = std::round(baseline - metrics.strikeOutPos()) + 0.5;
    painter.setPen(QPen(*strike_, 1));
    painter.drawLine(QPointF(area.left() + margin, y), QPointF(area.left() + margin + width, y));
  }
  if (showsCaret()) painter.fillRect(QRectF(cursorRect().center().x(), top, 1, metrics.height()), caret_);
}

}  // namespace Orvanta
