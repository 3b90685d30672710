#include "app/shell/desktop/DesktopLaunchReveal.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/desktop-panels/DesktopUnderlay.h"
#include "app/kit/windows/FirstFrame.h"
#include "app/kit/windows/FirstPictureHold.h"
#include "app/kit/desktop-panels/X11Atoms.h"
#include "app/platform/desktop/DesktopPictureSettings.h"

namespace Orvanta {

namespace {

constexpr double revealSpread = 0.32;
constexpr double revealDuration = 0.18;
constexpr double reducedRevealDuration = 0.15;
constexpr double revealOffsetPoints = 6;
// A 3D view's first picture later than this shows without a fade.
constexpr double pictureWaitLimit = 2.0;
// Views made later than this come in with no reveal of their own.
constexpr qint64 readyWaitLimitMs = 1000;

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
  // A picture of the column's own sections while they arrive: readers reach
  // the sections themselves.
  hideFromAccessibility(*this);
  hide();
  elapsed = [this] { return clock_.isValid() ? clock_.nsecsElapsed() / 1e9 : 0.0; };
  frames_.setInterval(16);
  connect(&frames_, &QTimer::timeout, this, &DesktopLaunchReveal::tick);
}

void DesktopLaunchReveal::play() {
  if (playing_) finish();
  shown_ = sections_ ? sections_() : std::vector<DesktopRevealSection>{};
  placed_.assign(shown_.size(), std::nullopt);
  pictureArrivals_.clear();
  for (const auto& section : shown_) {
    if (!section.widget) continue;
    for (const auto* hold : section.widget->findChildren<FirstPictureHold*>()) {
      if (hold->isReleased()) pictureArrivals_[hold] = -pictureWaitLimit;
    }
  }
  count_ = moduleCount_ ? moduleCount_() : 0;
  reduced_ = reducesMotion && reducesMotion();
  playing_ = true;
  started_ = false;
  setGeometry(parentWidget()->rect());
  raise();
  show();
  placeSections();
  update();
  // The reveal starts once the column's window has put its first frame,
  // hidden, on the screen (a window manager or compositor may take a while
  // to show a new window, and a reveal played before that is never seen),
  // and its views are made, so that they come in with their cards.
  onScreen_ = false;
  waitingSince_.start();
  frames_.start();
  afterFirstFrame({window()}, this, [this] {
    onScreen_ = true;
    tick();
  });
}

bool DesktopLaunchReveal::startsNow() {
  if (started_) return true;
  if (!onScreen_ || (isReady && !isReady() && waitingSince_.elapsed() < readyWaitLimitMs)) return false;
  started_ = true;
  clock_.start();
  return true;
}

std::pair<double, double> DesktopLaunchReveal::sectionState(int index) const {
  if (!playing_) return {1, 0};
  const double offset = reduced_ ? 0 : revealOffsetPoints;
  if (!started_) return {0, offset};
  const double delay = desktopRevealDelay(index, count_, reduced_);
  const double linear = std::clamp((elapsed() - delay) / length(), 0.0, 1.0);
  const double progress = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(linear);
  return {progress, offset * (1 - progress)};
}

double DesktopLaunchReveal::length() const { return reduced_ ? reducedRevealDuration : revealDuration; }

double DesktopLaunchReveal::pictureOpacity(const FirstPictureHold& hold, int index) const {
  if (!playing_) return 1;
  const auto arrival = pictureArrivals_.find(&hold);
  if (arrival == pictureArrivals_.end()) return started_ && elapsed() >= pictureWaitLimit ? 1 : 0;
  // From when the picture came, or with the section if it came before.
  const double start = std::max(arrival->second, desktopRevealDelay(index, count_, reduced_));
  const double linear = std::clamp((elapsed() - start) / length(), 0.0, 1.0);
  return QEasingCurve(QEasingCurve::OutQuad).valueForProgress(linear);
}

std::vector<FirstPictureHold*> DesktopLaunchReveal::shownHolds(const DesktopRevealSection& section) const {
  std::vector<FirstPictureHold*> holds;
  if (!section.widget) return holds;
  for (auto* hold : section.widget->findChildren<FirstPictureHold*>()) {
    // A view scrolled out of the column draws nothing until it is seen.
    if (hold->view()->isVisible() && !hold->view()->visibleRegion().isEmpty()) holds.push_back(hold);
  }
  return holds;
}

void DesktopLaunchReveal::followHolds() {
  for (const auto& section : shown_) {
    for (const auto* hold : shownHolds(section)) {
      if (hold->isReleased() && !pictureArrivals_.contains(hold)) pictureArrivals_[hold] = elapsed();
    }
  }
}

void DesktopLaunchReveal::tick() {
  if (!playing_ || !startsNow()) return;
  // A card made in its row's place is a new section.
  if (std::ranges::any_of(shown_, [](const DesktopRevealSection& section) { return !section.widget; })) {
    refreshSections();
  }
  followHolds();
  double last = desktopRevealDelay(count_, count_, reduced_) + length();
  bool waiting = false;
  for (const auto& section : shown_) {
    for (const auto* hold : shownHolds(section)) {
      const auto arrival = pictureArrivals_.find(hold);
      if (arrival == pictureArrivals_.end()) {
        waiting = true;
      } else {
        last = std::max(last, std::max(arrival->second, desktopRevealDelay(section.index, count_, reduced_)) + length());
      }
    }
  }
  if (started_ && elapsed() >= last && (!waiting || elapsed() >= pictureWaitLimit)) {
    finish();
    return;
  }
  if (geometry() != parentWidget()->rect()) setGeometry(parentWidget()->rect());
  placeSections();
  update();
}

void DesktopLaunchReveal::refreshSections() {
  std::vector<DesktopRevealSection> fresh = sections_ ? sections_() : std::vector<DesktopRevealSection>{};
  // A section still there keeps where the layout put it.
  std::vector<std::optional<std::pair<int, int>>> placed(fresh.size());
  for (std::size_t at = 0; at < fresh.size(); ++at) {
    for (std::size_t before = 0; before < shown_.size(); ++before) {
      if (shown_[before].widget == fresh[at].widget) placed[at] = placed_[before];
    }
  }
  shown_ = std::move(fresh);
  placed_ = std::move(placed);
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
  pictureArrivals_.clear();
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
  const auto cover = [&](QRect area, double opacity) {
    area = area.intersected(event->rect());
    if (area.isEmpty() || opacity >= 1) return;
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
  };
  QWidget* column = parentWidget();
  for (const auto& section : shown_) {
    if (!section.widget || !section.widget->isVisible() || !column->isAncestorOf(section.widget)) continue;
    // Where the section stands, within what shows of it.
    cover(QRect(section.widget->mapTo(column, QPoint(0, 0)) - pos(), section.widget->size()),
          sectionState(section.index).first);
    // Over it, each 3D view by its picture; the two covers multiply.
    for (const auto* hold : shownHolds(section)) {
      const QWidget* view = hold->view();
      const QRect shown = view->visibleRegion().boundingRect();
      cover(QRect(view->mapTo(column, shown.topLeft()) - pos(), shown.size()), pictureOpacity(*hold, section.index));
    }
  }
}

}  // namespace Orvanta
