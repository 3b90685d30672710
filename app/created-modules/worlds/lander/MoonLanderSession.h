#pragma once
// The moon lander game's session as a created module's crawler controls and
// the desktop's wallpaper use it: the crawler it carries, whether it shows on
// the desktop background and is paused, its phase, the camera, the per-frame
// step, the ground, the keys and its controls; for the wallpaper its surface,
// the camera's gestures, the frozen terrain and the scene's drawing. The lander game implements it and installs it as the
// application model's `moonLander`; until then there is none, and a
// crawler's start leaves the crawler inactive.
//
// Owner: the application (shared with the model). Thread: main thread only.
// No call fails; operations that do not apply in the current state do nothing.
#include <QMetaObject>
#include <QObject>
#include <QRect>
#include <QSizeF>

#include <functional>
#include <optional>
#include <string_view>

#include "app/common/DesktopAnimatedWallpaper.h"
#include "app/created-modules/worlds/ModuleTerrainCrawler.h"
#include "app/interfaces/games/LunarLanderCamera.h"
#include "app/interfaces/games/MoonLanderSessionControlling.h"
#include "app/terrain/FractalTerrainHeightMap.h"

class QPainter;

namespace Orvanta {

enum class MoonLanderPhase { flight, celebration, crash, finished };

class MoonLanderSession : public MoonLanderSessionControlling {
 public:
  // The active crawler; none while no created module drives.
  virtual const std::optional<ModuleTerrainCrawler>& terrainCrawler() const = 0;
  // The wallpaper configuration whose terrain it shows (its hue colours the crawler).
  virtual const DesktopAnimatedWallpaperConfiguration& configuration() const = 0;
  virtual bool isPresented() const = 0;
  virtual bool isPaused() const = 0;
  virtual MoonLanderPhase phase() const = 0;
  virtual LunarLanderCamera currentCamera() const = 0;

  // The frame step: only while presented and not paused, the time clamped
  // to 0...0.25 s; a crawler runs fixed 1/60 s steps.
  virtual void advance(double seconds) = 0;
  // Ground at a scene point; none without terrain or beyond 40 m along
  // either of the terrain's axes.
  virtual std::optional<double> surfaceHeight(double x, double z) const = 0;
  // A key by its name ("space", "up", "w", ..., "p"; any other is not the
  // session's) pressed (down or repeat) or released; true when handled.
  // Nothing is handled while not presented.
  virtual bool handleKey(std::string_view key, bool isDown) = 0;
  // "thrust", "away", "toward", "left" or "right", while flying unpaused.
  virtual void setControl(std::string_view control, bool pressed) = 0;
  // Ends a camera gesture and lets go of every held control.
  virtual void releaseControls() = 0;
  virtual void resetView() = 0;
  // When presented and not finished.
  virtual void togglePause() = 0;

  // Calls `observer` after every published change (the crawler, presented,
  // paused, phase) while `context` lives.
  virtual QMetaObject::Connection observe(QObject* context, std::function<void()> observer) = 0;
  // Calls `observer` after every frame step, control, camera and vehicle
  // change while `context` lives: what a drawing of the scene follows.
  virtual QMetaObject::Connection observeScene(QObject* context, std::function<void()> observer) = 0;

  // The wallpaper's side: the surface the scene is drawn on over the
  // desktop. The loop runs only while some surface is active.
  virtual bool isSurfaceActive() const = 0;
  virtual void setWallpaperSurfaceActive(bool active) = 0;
  // Every control back to neutral, every autopilot and plan search dropped.
  virtual void resetControls() = 0;
  // The configuration to draw with: the hue of Earth (0.46) or Mars (0.055).
  virtual DesktopAnimatedWallpaperConfiguration renderConfiguration() const = 0;
  // The wallpaper's animation seconds at which the attempt froze the terrain,
  // and the lander's surface clock for a moment (seconds since the reference
  // date): the terrain's turn follows it while the lander is shown.
  virtual double frozenTime() const = 0;
  virtual double surfaceClock(double referenceSeconds) const = 0;
  // When (seconds since the reference date) the ended attempt let the
  // terrain turn again; none while an attempt holds it. The wallpaper
  // animates the turn itself while the lander's own loop does not run.
  virtual std::optional<double> resumedAt() const = 0;
  virtual bool isLoopRunning() const = 0;
  // The attempt's height map (pad and valley included); none without terrain.
  virtual const FractalTerrainHeightMap* terrainHeightMap() const = 0;
  // A drag's whole translation in points since it began, and its end.
  virtual void orbitCamera(double dx, double dy) = 0;
  virtual void endCameraGesture() = 0;
  // Clamped to 1...5; the zoom a pinch began with.
  virtual void setZoom(double zoom) = 0;
  virtual std::optional<double> zoomOrigin() const = 0;
  virtual void setZoomOrigin(std::optional<double> zoom) = 0;
  // The surface lost the keyboard: gestures end, held keys go (a full
  // control reset unless the assistant flies).
  virtual void cameraFocusLost() = 0;
  // The scene over the terrain (the vehicle, its tower, dust, debris, the
  // markers, or a crawler) for a drawing area, turned by `rotation` about
  // the vertical axis; and the box that drawing covers (empty for none).
  virtual void draw(QPainter& painter, QSizeF size, double rotation) const = 0;
  virtual QRect drawnReach(QSizeF size, double rotation) const = 0;
};

}  // namespace Orvanta
