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
  drawWindParticles(painter, size(), windParticleClock(now(), motion_), *preparation_);
}

}  // namespace Orvanta
