#pragma once
// Puts the animated wallpaper on the desktop: one layer per screen in the
// backdrop, existing only while the wallpaper is on. A layer is active
// while the wallpaper is on, the machine is awake, the session is in front
// and its screen is at least partly visible; the controller publishes one
// signal (true while any layer is active) and times the ripple that the
// assistant's activity sets off in the terrain. The moon lander flies over
// it: the lander runs on the wallpaper's surface while a layer is active,
// and the backdrop takes clicks and keys only while the lander is presented.
//
// Owner: the application delegate. Thread: main thread only. Nothing
// fails: without screens nothing is built and the activity reads false.
#include <QObject>
#include <QPointer>
#include <QScreen>

#include <functional>
#include <memory>
#include <vector>

#include "app/common/DesktopAnimatedWallpaper.h"
#include "app/created-modules/worlds/lander/MoonLanderSession.h"
#include "app/platform/clocks/Clock.h"
#include "app/shell/wallpapers/views/AnimatedWallpaperLayer.h"
#include "app/shell/wallpapers/views/DesktopBackdrop.h"
#include "app/shell/wallpapers/views/WallpaperScreenLayers.h"
#include "app/shell/wallpapers/views/WallpaperSessionActivity.h"

namespace Orvanta {

class DesktopAnimatedWallpaperController {
 public:
  using Entry = WallpaperScreenLayer<AnimatedWallpaperLayer>;

  DesktopAnimatedWallpaperController(DesktopBackdrop& backdrop, std::shared_ptr<Clock> clock);
  ~DesktopAnimatedWallpaperController();

  // Normalises and stores; a switch on or off, or a screen count that no
  // longer matches, rebuilds; anything else is handed to the layers.
  void apply(DesktopAnimatedWallpaperConfiguration configuration, bool usesDarkAppearance);
  void rebuildWindows();
  void removeWindows();
  void updateActivity();
  // Counts the assistant's running uses and starts or re-phases the ripple.
  void moduleUse(bool began);
  void setReducesMotion(bool reduces);
  // The lander that flies over the wallpaper (kept); null for none.
  void setMoonLander(std::shared_ptr<MoonLanderSession> lander);
  const std::shared_ptr<MoonLanderSession>& moonLander() const { return moonLander_; }
  // The backdrop windows take clicks and keys (the lander is presented) or
  // let everything through to the desktop.
  void setPanelsInteractive(bool interactive);

  // A report of the session's activity events: sleep, or the screens and
  // the session, which each hold the session out of the front.
  void sessionActivityChanged(const QString& reason, bool suspended);
  void systemWillSleep();
  void systemDidWake();
  void sessionDidResignActive();
  void sessionDidBecomeActive();
  // A screen's coverage changed (the occlusion estimate's report).
  void occlusionChanged() { updateActivity(); }
  // The inputs of the still frames changed (the chooser's lift).
  void refreshStillFrames();
  // The synthesizer's instrument visualizer may take over, or give back,
  // the frames.
  void refreshInstrument();

  // Whether a screen is at least partly visible; none counts every screen
  // as visible.
  std::function<bool(QScreen*)> isScreenVisible;
  std::function<void(bool)> activityDidChange;
  AnimatedWallpaperInputs inputs;

  const std::vector<Entry>& entries() const { return entries_; }
  const DesktopAnimatedWallpaperConfiguration& configuration() const { return configuration_; }
  bool isActive() const { return lastPublishedActivity_; }
  bool reducesMotion() const { return reducesMotion_; }

 private:
  void publish(bool active);

  DesktopBackdrop& backdrop_;
  std::shared_ptr<Clock> clock_;
  std::vector<Entry> entries_;
  DesktopAnimatedWallpaperConfiguration configuration_;
  bool usesDarkAppearance_ = true;
  WallpaperSessionActivity session_;
  bool reducesMotion_ = false;
  bool lastPublishedActivity_ = false;
  std::shared_ptr<MoonLanderSession> moonLander_;
  QObject landerPresentation_;
  bool panelsInteractive_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Orvanta
