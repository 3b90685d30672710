#pragma once
// One screen's animated wallpaper: a backdrop layer whose canvas (an OpenGL
// widget where a context can be made, a plain widget otherwise) draws the
// configured scene's frames. Its render state says what the controller
// decided for the screen; the layer runs one 33 ms timer only while the
// state is active, motion is allowed and the scene moves, and otherwise
// draws one still frame at time 0 that repaints only when an input changes.
//
// Owner: the backdrop window (its child); the controller keeps a pointer.
// Thread: main thread only. Nothing fails.
#include <QPointer>
#include <QTimer>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "app/common/DesktopAnimatedWallpaper.h"
#include "app/platform/Clock.h"
#include "app/shell/wallpapers/FractalTerrainHeightMap.h"
#include "app/shell/wallpapers/views/AnimatedWallpaperScenes.h"
#include "app/shell/wallpapers/views/DesktopBackdrop.h"

namespace Orvanta {

// The live inputs a frame may read; each absent one gives no input.
struct AnimatedWallpaperInputs {
  std::function<std::vector<double>()> spectrum;  // the audio visualizer's levels
  std::function<double(double referenceSeconds)> voiceLevel;
};

class AnimatedWallpaperLayer final : public DesktopBackdropLayer {
 public:
  static inline const QString windowTitle = QStringLiteral("Orvanta Animated Wallpaper");
  static constexpr int frameInterval = 33;  // milliseconds, at most 30 frames a second

  AnimatedWallpaperLayer(const DesktopAnimatedWallpaperConfiguration& configuration, std::shared_ptr<Clock> clock,
                         AnimatedWallpaperInputs inputs);
  ~AnimatedWallpaperLayer() override;

  const DesktopAnimatedWallpaperConfiguration& configuration() const { return configuration_; }
  // Rebuilds the terrain only when its seed or smoothness changes.
  void setConfiguration(const DesktopAnimatedWallpaperConfiguration& configuration);
  bool isActive() const { return isActive_; }
  void setActive(bool active);
  void setReducesMotion(bool reduces);
  bool usesDarkAppearance() const { return usesDarkAppearance_; }
  void setUsesDarkAppearance(bool dark) { usesDarkAppearance_ = dark; }
  const FractalTerrainHeightMap& terrain() const { return terrain_; }

  // Module-use ripple timing, kept per screen by the controller; a ripple
  // runs one period and repeats while a use goes on.
  static constexpr double ripplePeriod = 1.8;
  double moduleRippleStartedAt = -std::numeric_limits<double>::infinity();
  int activeModuleUses = 0;

  bool isRunning() const { return timer_ != nullptr; }
  int framesDrawn() const { return framesDrawn_; }
  // The frame this layer would draw now at its size.
  WallpaperFrame currentFrame() const;
  // Draws the current frame (the canvas calls it from its paint).
  // `onClear`: the painter's target is cleared first (the OpenGL layer).
  void draw(QPainter& painter, bool onClear);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateTimeline();
  void redraw();

  DesktopAnimatedWallpaperConfiguration configuration_;
  std::shared_ptr<Clock> clock_;
  AnimatedWallpaperInputs inputs_;
  FractalTerrainHeightMap terrain_;
  bool isActive_ = false;
  bool reducesMotion_ = false;
  bool usesDarkAppearance_ = true;
  std::unique_ptr<QTimer> timer_;
  QWidget* canvas_ = nullptr;
  int framesDrawn_ = 0;
};

}  // namespace Orvanta
