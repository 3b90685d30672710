/*
 * Asks the stored function for the colour at each paint, passing the widget itself, and fills its
 * whole rect without an outline. The function must not be empty.
 */
#include "app/kit/controls/RoundedGround.h"

#include <QPainter>

#include <utility>

namespace Orvanta {

RoundedGround::RoundedGround(double radius, std::function<QColor(const QWidget&)> fill, QWidget* parent)
    : QWidget(parent), radius_(radius), fill_(std::move(fill)) {}

void RoundedGround::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill_(*this));
  painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

}  // namespace Orvanta
