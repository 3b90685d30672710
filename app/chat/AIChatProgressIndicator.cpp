/*
 * Draws an open arc and turns it by a step counter that a timer advances; the show and hide events
 * start and stop that timer.
 */
#include "app/chat/AIChatProgressIndicator.h"

#include <QPainter>

namespace Orvanta {

AIChatProgressIndicator::AIChatProgressIndicator(const QColor& colour, int side, QWidget* parent)
    : QWidget(parent), colour_(colour) {
  setObjectName(QStringLiteral("aiChatProgressIndicator"));
  setFixedSize(side, side);
  timer_.setInterval(80);
  connect(&timer_, &QTimer::timeout, this, [this] {
    step_ = (step_ + 1) % 12;
    update();
  });
}

void AIChatProgressIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(colour_, 1.6);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  // Qt measures arc angles counter-clockwise in sixteenths of a degree, so the minus turns the arc
  // clockwise: step 3 starts at -1440, or -90 degrees.
  painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -step_ * 30 * 16, 270 * 16);
}

void AIChatProgressIndicator::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  timer_.start();
}

void AIChatProgressIndicator::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  timer_.stop();
}

}  // namespace Orvanta
