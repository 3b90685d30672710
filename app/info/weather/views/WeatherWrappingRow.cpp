/*
 * Places two widgets on one line or on two, by comparing their hinted widths plus the gap with the
 * width at hand. The same comparison answers the parent layout's height-for-width question and
 * decides the placing, so both agree at a given width. The arrangement last placed is kept in
 * wraps_, which the plain size hints read.
 */
#include "app/info/weather/views/WeatherWrappingRow.h"

#include <QEvent>

#include <algorithm>

namespace Orvanta {

WeatherWrappingRow::WeatherWrappingRow(QWidget* leading, QWidget* trailing, int spacing, int lineSpacing, int indent,
                                       QWidget* parent)
    : QWidget(parent),
      leading_(leading),
      trailing_(trailing),
      spacing_(spacing),
      lineSpacing_(lineSpacing),
      indent_(indent) {
  leading_->setParent(this);
  trailing_->setParent(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// With hints of 120 and 90 and a spacing of 10 the row needs 220: at 220 it stays on one line, at
// 219 it wraps.
bool WeatherWrappingRow::wrapsAt(int width) const {
  return leading_->sizeHint().width() + spacing_ + trailing_->sizeHint().width() > width;
}

int WeatherWrappingRow::heightOf(bool wraps) const {
  const int leading = leading_->sizeHint().height(), trailing = trailing_->sizeHint().height();
  return wraps ? leading + lineSpacing_ + trailing : std::max(leading, trailing);
}

// The heights of the hints are those of the lines the row stands in now,
// for the layouts that ask no height for a width.
QSize WeatherWrappingRow::sizeHint() const {
  return {leading_->sizeHint().width() + spacing_ + trailing_->sizeHint().width(), heightOf(wraps_)};
}

// The width is that of the wrapped form whatever wraps_ says, so a layout may squeeze the row far
// enough to make it wrap.
QSize WeatherWrappingRow::minimumSizeHint() const {
  return {std::max(leading_->minimumSizeHint().width(), indent_ + trailing_->minimumSizeHint().width()),
          heightOf(wraps_)};
}

int WeatherWrappingRow::heightForWidth(int width) const { return heightOf(wrapsAt(width)); }

bool WeatherWrappingRow::event(QEvent* event) {
  // A part's new size hint (a text or a font) may change the line it takes.
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    place();
  }
  return QWidget::event(event);
}

void WeatherWrappingRow::resizeEvent(QResizeEvent*) { place(); }

void WeatherWrappingRow::place() {
  const QSize leading = leading_->sizeHint(), trailing = trailing_->sizeHint();
  const bool wraps = wrapsAt(width());
  if (wraps != wraps_) {
    wraps_ = wraps;
    // The hints' height follows wraps_, so the parent layout has to ask for them again.
    updateGeometry();
  }
  if (wraps) {
    leading_->setGeometry(0, 0, std::min(leading.width(), width()), leading.height());
    // In a row narrower than the indent the width stops at zero instead of going negative.
    const int trailingWidth = std::min(trailing.width(), std::max(0, width() - indent_));
    trailing_->setGeometry(indent_, leading.height() + lineSpacing_, trailingWidth, trailing.height());
    return;
  }
  const int line = std::max(leading.height(), trailing.height());
  leading_->setGeometry(0, (line - leading.height()) / 2, leading.width(), leading.height());
  trailing_->setGeometry(width() - trailing.width(), (line - trailing.height()) / 2, trailing.width(), trailing.height());
}

}  // namespace Orvanta
