#include "app/shell/desktop/DesktopLaunchReveal.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

#include "app/kit/DesktopUnderlay.h"
#include "app/kit/X11Atoms.h"
#include "app/platform/DesktopPictureSettings.h"

namespace Orvanta {

namespace {

constexpr double revealSpread = 0.32;
constexpr double revealDuration = 0.18;
constexpr double reducedRevealDuration = 0.15;
constexpr double revealOffsetPoints = 6;

}  // namespace

double desktopRevealDelay(int index, int count, bool reducesMotion) {
  if (reducesMotion || count <= 0) return 0;
  return revealSpread * std::min(index, count) / count;
}

DesktopLaunchReveal::DesktopLaunchReveal(QWidget& column, std::function<std::vector<DesktopRevealSection>()> sections,
                                         std::function<int()> moduleCount)
    : QWidget(&column),
      reducesMotion(desktopInterfaceDisablesAnimations),
      sections_(std::move(sections)),
      moduleCount_(std::move(moduleCount)) {
  setObjectName(QStringLiteral("launchReveal"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();
  elapsed = [this] { return clock_.isValid() ? clock_.nsecsElapsed() / 1e9 : 0.0; };
  frames_.setInterval(16);
  connect(&frames_, &QTimer::timeout, this, &DesktopLaunchReveal::tick);
}

void DesktopLaunchReveal::play() {
  if (playing_) finish();
  shown_ = sections_ ? sections_() : std::vector<DesktopRevealSection>{};
  placed_.assign(shown_.size(), std::nullopt);
  count_ = moduleCount_ ? moduleCount_() : 0;
  reduced_ = reducesMotion && reducesMotion();
  playing_ = true;
  started_ = false;
  setGeometry(parentWidget()->rect());
  raise();
  show();
  placeSections();
  update();
  // The reveal starts once the column has shown itself hidden.
  QTimer::singleShot(0, this, [this] {
    if (!playing_ || started_) return;
    started_ = true;
    clock_.start();
    frames_.start();
    tick();
  });
}

std::pair<double, double> DesktopLaunchReveal::sectionState(int index) const {
  if (!playing_) return {1, 0};
  const double offset = reduced_ ? 0 : revealOffsetPoints;
  if (!started_) return {0, offset};
  const double delay = desktopRevealDelay(index, count_, reduced_);
  const double length = reduced_ ? reducedRevealDuration : revealDuration;
  const double linear = std::clamp((elapsed() - delay) / length, 0.0, 1.0);
  const double progress = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(linear);
  return {progress, offset * (1 - progress)};
}

void DesktopLaunchReveal::tick() {
  if (!playing_) return;
  const double last = desktopRevealDelay(count_, count_, reduced_) + (reduced_ ? reducedRevealDuration : revealDuration);
  if (started_ && elapsed() >= last) {
    finish();
    return;
  }
  if (geometry() != parentWidget()->rect()) setGeometry(parentWidget()->rect());
  placeSections();
  update();
}

void DesktopLaunchReveal::placeSections() {
  for (std::size_t at = 0; at < shown_.size(); ++at) {
    QWidget* widget = shown_[at].widget;
    if (!widget) continue;
    auto& placed = placed_[at];
    // A layout pass since the last step put the section in its new place.
    if (!placed || widget->y() != placed->second) placed = std::pair(widget->y(), widget->y());
    const int offset = keepsPlaces && keepsPlaces()
                           ? 0
                           : static_cast<int>(std::lround(sectionState(shown_[at].index).second));
    placed->second = placed->first + offset;
    if (widget->y() != placed->second) widget->move(widget->x(), placed->second);
  }
}

void DesktopLaunchReveal::finish() {
  frames_.stop();
  for (std::size_t at = 0; at < shown_.size(); ++at) {
    QWidget* widget = shown_[at].widget;
    const auto& placed = placed_[at];
    if (widget && placed && widget->y() == placed->second) widget->move(widget->x(), placed->first);
  }
  shown_.clear();
  placed_.clear();
  under_ = QImage();
  playing_ = false;
  hide();
}

void DesktopLaunchReveal::paintEvent(QPaintEvent* event) {
  if (!playing_) return;
  QPainter painter(this);
  const bool composited = isComposited ? isComposited() : desktopIsComposited();
  // What lies under the column, taken once a reveal.
  if (!composited && under_.isNull()) {
    under_ = DesktopUnderlay::shared().picture(QRect(mapToGlobal(QPoint(0, 0)), size()), devicePixelRatioF());
  }
  const QImage& under = under_;
  for (const auto& section : shown_) {
    QWidget* column = parentWidget();
    if (!section.widget || !section.widget->isVisible() || !column->isAncestorOf(section.widget)) continue;
    const double opacity = sectionState(section.index).first;
    if (opacity >= 1) continue;
    // Where the section stands, within what shows of it.
    QRect area(section.widget->mapTo(column, QPoint(0, 0)) - pos(), section.widget->size());
    area = area.intersected(event->rect());
    if (area.isEmpty()) continue;
    if (composited || under.isNull()) {
      // The window shows the desktop where its pixels are clear.
      painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      painter.fillRect(area, QColor(0, 0, 0, static_cast<int>(std::lround(255 * opacity))));
    } else {
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      painter.setOpacity(1 - opacity);
      const double ratio = under.devicePixelRatio();
      painter.drawImage(QRectF(area), under,
                        QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));
      painter.setOpacity(1);
    }
  }
}

}  // namespace Orvanta
