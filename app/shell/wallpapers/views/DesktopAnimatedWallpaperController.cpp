/*
 * Keeps the entries that pair a screen with its wallpaper layer, and passes configuration, motion,
 * lander and session changes on to them. A switch on or off, or a changed screen count, goes
 * through rebuildWindows, which drops the layers and makes new ones from the stored members; other
 * configuration changes reach the existing layers. Most changes then end in updateActivity, which
 * works out each layer's state, tells the lander and hands the combined result to publish. Layers
 * are held by pointers that may turn null, so the loops test them first.
 */
#include "app/shell/wallpapers/views/DesktopAnimatedWallpaperController.h"

#include <QGuiApplication>

#include "app/platform/desktop/SessionActivityEvents.h"

#include <cmath>

namespace Orvanta {

DesktopAnimatedWallpaperController::DesktopAnimatedWallpaperController(DesktopBackdrop& backdrop,
                                                                       std::shared_ptr<Clock> clock)
    : backdrop_(backdrop), clock_(std::move(clock)) {}

// Clears alive_ first, because rebuildWindows hands it out with a callback that captures this.
// Nothing is published here, so activityDidChange does not hear of the end.
DesktopAnimatedWallpaperController::~DesktopAnimatedWallpaperController() {
  *alive_ = false;
  for (auto& entry : entries_) delete entry.layer.data();
  if (moonLander_) moonLander_->setWallpaperSurfaceActive(false);
}

void DesktopAnimatedWallpaperController::setMoonLander(std::shared_ptr<MoonLanderSession> lander) {
  if (lander == moonLander_) return;
  // The old lander must be told before it is replaced: updateActivity reaches only the current
  // one.
  if (moonLander_) moonLander_->setWallpaperSurfaceActive(false);
  // The old lander's observers go with their context.
  for (QObject* child : landerPresentation_.children()) delete child;
  moonLander_ = std::move(lander);
  for (auto& entry : entries_)
    if (entry.layer) entry.layer->setMoonLander(moonLander_.get());
  if (moonLander_) {
    auto* context = new QObject(&landerPresentation_);
    moonLander_->observe(context, [this] { setPanelsInteractive(moonLander_ && moonLander_->isPresented()); });
  }
  // Matches the windows to the new lander at once, as it may already be presented; null turns
  // input off.
  setPanelsInteractive(moonLander_ && moonLander_->isPresented());
  updateActivity();
}

void DesktopAnimatedWallpaperController::setPanelsInteractive(bool interactive) {
  // Stored even without entries, so that rebuildWindows can give it to the windows it fills later.
  panelsInteractive_ = interactive;
  for (auto& entry : entries_) {
    if (!entry.layer) continue;
    if (auto* window = dynamic_cast<DesktopBackdropWindow*>(entry.layer->window())) window->setTakesInput(interactive);
  }
}

void DesktopAnimatedWallpaperController::apply(DesktopAnimatedWallpaperConfiguration configuration,
                                               bool usesDarkAppearance) {
  // Stored before the early return below, since rebuildWindows reads it for the new layers.
  usesDarkAppearance_ = usesDarkAppearance;
  configuration.normalize();
  const bool wasEnabled = configuration_.isEnabled;
  configuration_ = std::move(configuration);
  if (configuration_.isEnabled != wasEnabled ||
      (configuration_.isEnabled && entries_.size() != static_cast<std::size_t>(QGuiApplication::screens().size()))) {
    rebuildWindows();
    return;
  }
  for (auto& entry : entries_) {
    if (!entry.layer) continue;
    entry.layer->setConfiguration(configuration_);
    entry.layer->setUsesDarkAppearance(usesDarkAppearance_);
  }
  updateActivity();
}

// While the wallpaper runs, a rebuild reports false and then, if a layer becomes active again,
// true.
void DesktopAnimatedWallpaperController::rebuildWindows() {
  removeWindows();
  // The optional inputs may all be absent: an absent one gives no input.
  if (configuration_.isEnabled) {
    entries_ = addWallpaperScreenLayers<AnimatedWallpaperLayer>(backdrop_, [this] {
      auto* layer = new AnimatedWallpaperLayer(configuration_, clock_, inputs);
      layer->setUsesDarkAppearance(usesDarkAppearance_);
      layer->setReducesMotion(reducesMotion_);
      layer->setMoonLander(moonLander_.get());
      return layer;
    });
    setPanelsInteractive(panelsInteractive_);
  }
  updateActivity();
  updateAgainNextTurn(alive_, [this] { updateActivity(); });
}

void DesktopAnimatedWallpaperController::removeWindows() {
  // The backdrop windows may outlive the layers: they let input through again.
  const bool interactive = panelsInteractive_;
  // Must come before the layers go, as the windows are reached through them. The call overwrites
  // the stored flag, hence the copy put back after it.
  setPanelsInteractive(false);
  panelsInteractive_ = interactive;
  removeWallpaperScreenLayers(backdrop_, entries_);
  if (moonLander_) moonLander_->setWallpaperSurfaceActive(false);
  publish(false);
}

void DesktopAnimatedWallpaperController::updateActivity() {
  bool any = false;
  for (auto& entry : entries_) {
    if (!entry.layer) continue;
    // With a visibility test set, an entry whose screen is gone counts as hidden.
    const bool visible = !isScreenVisible || (entry.screen && isScreenVisible(entry.screen));
    const bool active = configuration_.isEnabled && session_.allowsDrawing() && visible;
    entry.layer->setActive(active);
    any = any || active;
  }
  // The lander's loop runs on the wallpaper while a layer is seen; covering
  // the last one lets go of its controls.
  if (moonLander_) moonLander_->setWallpaperSurfaceActive(any);
  publish(any);
}

void DesktopAnimatedWallpaperController::publish(bool active) {
  if (active == lastPublishedActivity_) return;
  // Stored before the callback, so a callback that asks isActive() or triggers updateActivity sees
  // the new value and the same state is not announced twice.
  lastPublishedActivity_ = active;
  if (activityDidChange) activityDidChange(active);
}

void DesktopAnimatedWallpaperController::moduleUse(bool began) {
  // One reading for all layers, so that ripples started by the same use share their start.
  const double now = KestrelwoodCore::secondsSinceReferenceDate(clock_->wallNow());
  for (auto& entry : entries_) {
    AnimatedWallpaperLayer* layer = entry.layer;
    if (layer == nullptr) continue;
    if (began) {
      // Counted before the checks below, so a use that begins while no ripple may show is still
      // matched by its end.
      ++layer->activeModuleUses;
      if (!configuration_.isEnabled || configuration_.animation != DesktopWallpaperAnimation::fractalTerrain ||
          !layer->isActive() || reducesMotion_)
        continue;
      // A start that is not finite means no ripple has begun. Otherwise only the first of
      // overlapping uses restarts it, and only after a full period; a younger ripple runs on
      // without a jump.
      if (!std::isfinite(layer->moduleRippleStartedAt)) {
        layer->moduleRippleStartedAt = now;
      } else if (layer->activeModuleUses == 1 && now - layer->moduleRippleStartedAt >= AnimatedWallpaperLayer::ripplePeriod) {
        layer->moduleRippleStartedAt = now;
      }
      continue;
    }
    if (layer->activeModuleUses >= 1) {
      --layer->activeModuleUses;
      // Moves the start forward by whole periods, which keeps the phase and leaves the ripple to
      // finish its current round. A start 2.5 periods ago becomes one 0.5 periods ago, with half a
      // period left.
      if (layer->activeModuleUses == 0 && std::isfinite(layer->moduleRippleStartedAt))
        layer->moduleRippleStartedAt = now - std::fmod(now - layer->moduleRippleStartedAt, AnimatedWallpaperLayer::ripplePeriod);
    }
  }
}

void DesktopAnimatedWallpaperController::refreshStillFrames() {
  for (auto& entry : entries_)
    if (entry.layer) entry.layer->refreshStillFrame();
}

void DesktopAnimatedWallpaperController::refreshInstrument() {
  for (auto& entry : entries_)
    if (entry.layer) entry.layer->refreshInstrument();
}

void DesktopAnimatedWallpaperController::setReducesMotion(bool reduces) {
  reducesMotion_ = reduces;
  for (auto& entry : entries_)
    if (entry.layer) entry.layer->setReducesMotion(reduces);
}

void DesktopAnimatedWallpaperController::sessionActivityChanged(const QString& reason, bool suspended) {
  // Applied first, because updateActivity reads the session's answer.
  session_.apply(reason, suspended);
  updateActivity();
}

// Sleep and the session use separate reasons, so waking withdraws only the sleep one.
void DesktopAnimatedWallpaperController::systemWillSleep() { sessionActivityChanged(SessionActivityEvents::sleepReason, true); }

void DesktopAnimatedWallpaperController::systemDidWake() { sessionActivityChanged(SessionActivityEvents::sleepReason, false); }

void DesktopAnimatedWallpaperController::sessionDidResignActive() {
  sessionActivityChanged(SessionActivityEvents::sessionReason, true);
}

void DesktopAnimatedWallpaperController::sessionDidBecomeActive() {
  sessionActivityChanged(SessionActivityEvents::sessionReason, false);
}

}  // namespace Orvanta
