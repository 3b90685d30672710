/*
 * Paints one prepared set of wind particles at the current clock and opacity. The timer only asks
 * for repaints; each frame takes its time from now(), not from a count of ticks. updateTimer
 * decides from visibility, preparation and motion whether the timer runs, so code that changes one
 * of these has to call it. Fades have their own animation and repaint under reduced motion too.
 */
#include "app/info/weather/views/WindParticleLayer.h"

#include <QPainter>

namespace Orvanta {

WindParticleLayer::WindParticleLayer(QWidget* parent)
    : QWidget(parent),
      motion_(desktopInterfaceDisablesAnimations() ? WindMotion::reduced : WindMotion::animated) {
  setObjectName(QStringLiteral("windParticles"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  timer_.setInterval(frameIntervalMs);
  connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  fade_.setEasingCurve(QEasingCurve::InOutQuad);
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    opacity_ = value.toDouble();
    update();
  });
  // A fade in finishes here as well; the opacity tells the two apart, and only a layer faded to
  // nothing is hidden.
  connect(&fade_, &QVariantAnimation::finished, this, [this] {
    if (opacity_ <= 0) hide();
  });
}

void WindParticleLayer::fadeIn(int durationMs) {
  fade_.stop();
  fade_.setDuration(durationMs);
  // A fade out interrupted at 0.4 climbs again from 0.4 without a jump, while a hidden layer
  // begins at 0.
  fade_.setStartValue(isVisible() ? opacity_ : 0.0);
  fade_.setEndValue(1.0);
  // Set before show(), so that the first paint does not use the opacity left from earlier.
  opacity_ = fade_.startValue().toDouble();
  show();
  fade_.start();
}

void WindParticleLayer::setShownWhole(bool shown) {
  fade_.stop();
  opacity_ = 1;
  setVisible(shown);
  update();
}

void WindParticleLayer::fadeOut(int durationMs) {
  fade_.stop();
  fade_.setDuration(durationMs);
  fade_.setStartValue(opacity_);
  fade_.setEndValue(0.0);
  fade_.start();
}

void WindParticleLayer::setWind(const GFSWindField& field, const WindMapViewport& viewport) {
  auto next = cache_.preparation(field, viewport);
  if (next == preparation_) return;
  preparation_ = std::move(next);
  updateTimer();
  update();
}

void WindParticleLayer::setMotion(WindMotion motion) {
  motion_ = motion;
  updateTimer();
  update();
}

void WindParticleLayer::updateTimer() {
  const bool runs = isVisible() && preparation_ && motion_ == WindMotion::animated;
  if (runs && !timer_.isActive()) timer_.start();
  if (!runs) timer_.stop();
}

void WindParticleLayer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The watch is taken once and kept through later hides and shows.
  if (!animationsWatch_ && watchReducesMotion) {
    animationsWatch_ = watchReducesMotion(
        [this](bool disables) { setMotion(disables ? WindMotion::reduced : WindMotion::animated); });
  }
  updateTimer();
}

void WindParticleLayer::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  updateTimer();
}

void WindParticleLayer::paintEvent(QPaintEvent*) {
  if (!preparation_) return;
  QPainter painter(this);
  painter.setOpacity(opacity_);
  drawWindParticles(painter, size(), windParticleClock(now(), motion_), *preparation_);
}

}  // namespace Orvanta
