/*
 * Lays one flat, see-through colour over each screen's backdrop window. The controller stores
 * style, scope and opacity, then either recolours the layers it has or deletes them and builds new
 * ones in the windows the backdrop supplies. A layer turns style and opacity into a single fill
 * colour; only a changed colour repaints it and is announced to DesktopUnderlay. The windows hold
 * the layers as children, while the controller watches them through QPointers.
 */
#include "app/shell/wallpapers/views/DesktopWallpaperTintController.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "app/kit/desktop-panels/DesktopUnderlay.h"

namespace Orvanta {

namespace {

// Off gives full transparency and ignores the opacity; dark at 0.22 gives black with that alpha.
QColor tintColor(DesktopWallpaperTintStyle style, double opacity) {
  QColor color = style == DesktopWallpaperTintStyle::dark    ? QColor(Qt::black)
                 : style == DesktopWallpaperTintStyle::white ? QColor(Qt::white)
                                                             : QColor(Qt::transparent);
  if (style != DesktopWallpaperTintStyle::off) color.setAlphaF(static_cast<float>(opacity));
  return color;
}

}  // namespace

DesktopWallpaperTintLayer::DesktopWallpaperTintLayer() : DesktopBackdropLayer(DesktopBackdropLevel::tint) {}

void DesktopWallpaperTintLayer::setTint(DesktopWallpaperTintStyle style, double opacity) {
  const QColor fill = tintColor(style, opacity);
  if (fill == fill_) return;
  fill_ = fill;
  update();
  DesktopUnderlay::shared().announceChange();
}

void DesktopWallpaperTintLayer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Over a see-through window the alpha must reach the screen as it is.
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.fillRect(rect(), fill_);
}

DesktopWallpaperTintController::DesktopWallpaperTintController(DesktopBackdrop& backdrop) : backdrop_(backdrop) {}

DesktopWallpaperTintController::~DesktopWallpaperTintController() { removePanels(); }

void DesktopWallpaperTintController::update(DesktopWallpaperTintStyle style, DesktopWallpaperTintScope scope,
                                            double opacity) {
  const auto previousStyle = style_;
  const auto previousScope = scope_;
  style_ = style;
  scope_ = scope;
  // NaN fails every comparison: it takes the lower bound.
  opacity_ = opacity >= 0.05 ? std::min(opacity, 0.8) : 0.05;
  const bool keepsPanels = isDashboardVisible && previousStyle != DesktopWallpaperTintStyle::off &&
                           style != DesktopWallpaperTintStyle::off &&
                           previousScope == DesktopWallpaperTintScope::fullScreen &&
                           scope == DesktopWallpaperTintScope::fullScreen;
  // Equal counts alone would miss a layer deleted along with its window, so each pointer is
  // checked too, and the loop below can dereference them all.
  const bool sameScreens = panels_.size() == static_cast<std::size_t>(QGuiApplication::screens().size()) &&
                           std::ranges::all_of(panels_, [](const auto& panel) { return !panel.isNull(); });
  if (!keepsPanels || !sameScreens) {
    refresh();
    return;
  }
  for (auto& panel : panels_) panel->setTint(style_, opacity_);
}

void DesktopWallpaperTintController::refresh() {
  // Old layers go first, so none stays when shows() is false and no screen gets a second tint.
  removePanels();
  if (!shows()) return;
  backdrop_.forgetRemovedScreens();
  for (QScreen* screen : QGuiApplication::screens()) {
    auto* window = backdrop_.window(screen);
    if (!window) continue;
    auto* layer = new DesktopWallpaperTintLayer;
    layer->setTint(style_, opacity_);
    window->addLayer(*layer);
    panels_.emplace_back(layer);
  }
}

void DesktopWallpaperTintController::removePanels() {
  // A layer already destroyed with its window has left a null pointer here, and deleting null does
  // nothing.
  for (auto& panel : panels_) delete panel.data();
  panels_.clear();
}

bool DesktopWallpaperTintController::shows() const {
  return isDashboardVisible && style_ != DesktopWallpaperTintStyle::off &&
         scope_ == DesktopWallpaperTintScope::fullScreen;
}

}  // namespace Orvanta
