#pragma once
// One screen's animated wallpaper: a backdrop layer whose canvas shows the
// configured scene's frames. They are drawn through OpenGL on a thread of
// their own (WallpaperRenderThread: the terrain from its vertex buffers,
// only the box it covers; the other scenes through Qt's engine and the
// wallpaper's pass) and shown as pictures by a plain child; without a
// context a plain widget paints them. Its render state says what the
// controller decided for the screen; the layer runs one 33 ms timer (66 ms
// on a software renderer) only while the state is active, motion is allowed,
// the scene moves and the synthesizer's full-desktop visualizer is not
// drawing over it, and otherwise draws one still frame at time 0 that
// repaints only when an input changes. A tick while the last frame is still
// being drawn is skipped. The height map is made on the thread pool; until
// it is there the terrain draws nothing, as the scenes do until the render
// thread's context is made.
//
// While the moon lander is presented the layer is its playing field: the
// terrain stands still at the attempt's ground, seen through the lander's
// camera and drawn again only when the camera or the ground changes; the
// lander's scene lies over it in a child of its own that repaints only
// where the moving shapes were and are; drags turn the camera, a pinch or
// Ctrl+wheel zooms and, once clicked, the keys fly the lander. Otherwise
// the layer takes no input at all. Whenever the lander holds a ground of
// this wallpaper's seed and smoothness (also once the game is closed) the
// fractal terrain is that ground, pad and valley included, seen through the
// lander's camera and turning by its clock.
//
// Owner: the backdrop window (its child); the controller keeps a pointer.
// Thread: main thread only. Nothing fails.
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <string_view>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "app/common/DesktopAnimatedWallpaper.h"
#include "app/platform/clocks/Clock.h"
#include "app/terrain/FractalTerrainHeightMap.h"
#include "app/terrain/WallpaperInstrument.h"
#include "app/shell/wallpapers/views/AnimatedWallpaperScenes.h"
#include "app/shell/wallpapers/views/DesktopBackdrop.h"
#include "app/shell/wallpapers/views/WallpaperRenderThread.h"
#include "app/shell/wallpapers/views/WallpaperTerrainMesh.h"

class QKeyEvent;

namespace Orvanta {

class MoonLanderSession;

// The live inputs a frame may read; each absent one gives no input.
struct AnimatedWallpaperInputs {
  std::function<std::vector<double>()> spectrum;  // the audio visualizer's levels
  std::function<double(double referenceSeconds)> voiceLevel;
  // How far the terrain rises behind the onboarding's module chooser, as a
  // fraction of the height, at a moment on the uptime clock; none asks for
  // the settled amount of a still frame.
  std::function<double(std::optional<double> uptimeSeconds)> lift;
  // Makes the synthesizer's instrument visualizer for one layer; absent or
  // giving none, no instrument ever takes over.
  std::function<std::unique_ptr<WallpaperInstrumentDrawing>()> instrument;
  // The lander's name of a key ("space", "up", ...); absent, no key reaches it.
  std::function<std::optional<std::string_view>(const QKeyEvent&)> landerKeyName;
};

class AnimatedWallpaperLayer final : public DesktopBackdropLayer {
 public:
  static inline const QString windowTitle = QStringLiteral("Orvanta Animated Wallpaper");
  static constexpr int frameInterval = 33;  // milliseconds, at most 30 frames a second
  static constexpr int softwareFrameInterval = 66;  // 15 a second on a software renderer

  AnimatedWallpaperLayer(const DesktopAnimatedWallpaperConfiguration& configuration, std::shared_ptr<Clock> clock,
                         AnimatedWallpaperInputs inputs);
  ~AnimatedWallpaperLayer() override;

  const DesktopAnimatedWallpaperConfiguration& configuration() const { return configuration_; }
  // Makes the terrain again only when its seed or smoothness changes.
  void setConfiguration(const DesktopAnimatedWallpaperConfiguration& configuration);
  bool isActive() const { return isActive_; }
  void setActive(bool active);
  void setReducesMotion(bool reduces);
  bool usesDarkAppearance() const { return usesDarkAppearance_; }
  void setUsesDarkAppearance(bool dark) { usesDarkAppearance_ = dark; }
  // Null until the height map has been made.
  const FractalTerrainHeightMap* terrain() const { return terrain_.get(); }

  // Module-use ripple timing, kept per screen by the controller; a ripple
  // runs one period and repeats while a use goes on.
  static constexpr double ripplePeriod = 1.8;
  double moduleRippleStartedAt = -std::numeric_limits<double>::infinity();
  int activeModuleUses = 0;

  // What draws the frames: the render thread, its pictures shown by a
  // plain child; the painter alone where no OpenGL context can be made.
  enum class CanvasKind { rendered, raster };

  bool isRunning() const { return timer_ != nullptr; }
  int framesDrawn() const { return framesDrawn_; }
  // A frame asked of the render thread has not been shown yet.
  bool isDrawing() const;
  int framesSkipped() const { return framesSkipped_; }
  // The frame this layer would draw now at its size.
  WallpaperFrame currentFrame() const;
  // The terrain's frame for its vertex buffers: the fractal terrain only
  // (the lander's ground where it is this wallpaper's terrain).
  std::optional<TerrainMeshFrame> currentTerrainFrame() const;
  // Draws the current frame (the painter's canvas calls it from its paint).
  void draw(QPainter& painter);
  // Draws a still frame again (its inputs changed); a running one draws anyway.
  void refreshStillFrame() {
    if (!isRunning()) redraw();
  }
  // Which form of the instrument visualizer takes over the frames now.
  WallpaperInstrumentForm instrumentForm() const;
  // The instrument's inputs changed: the timeline and the frame follow.
  void refreshInstrument();

  // The lander that may fly over this wallpaper (not owned; it outlives the
  // layer); null for none.
  void setMoonLander(MoonLanderSession* lander);
  // The lander is presented: the layer takes input and draws its scene.
  bool presentsLander() const;
  // The configuration the frames are drawn with: the lander's while presented.
  DesktopAnimatedWallpaperConfiguration frameConfiguration() const;

  void backdropChanged() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void updateTimeline();
  void redraw();
  void announceNewScene();
  void tick();
  void makeCanvas();
  void useRasterCanvas();
  void showRendered(WallpaperRendered rendered);
  // The one colour of the backdrop under this layer, where it is one.
  std::optional<QColor> plainBackdrop() const;
  AnimatedWallpaperScenes::FrameInputs frameInputs() const;
  // The instrument's picture at half the pixels, stretched by its ratio.
  QImage instrumentPicture(WallpaperInstrumentForm form, double t);
  QCoro::Task<void> makeTerrain(std::int64_t seed, double smoothness);
  void landerPresentationChanged();
  void landerSceneChanged();
  bool handleLanderKey(QKeyEvent* event, bool isDown);
  // What the still terrain under the lander was drawn from.
  struct LanderGround {
    LunarLanderCamera camera;
    const FractalTerrainHeightMap* terrain = nullptr;
    double hue = 0, t = 0;
    QSize size;
    friend bool operator==(const LanderGround&, const LanderGround&) = default;
  };
  // How far the terrain has turned since the attempt froze it, radians.
  double landerRotation() const;
  // The lander's height map when the frame's terrain is its ground: the
  // scene is the fractal terrain and the lander's seed and smoothness are
  // the frame's; null otherwise.
  const FractalTerrainHeightMap* landerTerrain() const;
  // The lander's surface clock at the frame's drawing date.
  double landerClock() const;
  // Without the lander's ground, only the size.
  LanderGround landerGround() const;

  DesktopAnimatedWallpaperConfiguration configuration_;
  std::shared_ptr<Clock> clock_;
  AnimatedWallpaperInputs inputs_;
  std::unique_ptr<WallpaperInstrumentDrawing> instrument_;
  std::shared_ptr<const FractalTerrainHeightMap> terrain_;
  std::uint64_t terrainGeneration_ = 0;
  bool isActive_ = false;
  bool reducesMotion_ = false;
  bool usesDarkAppearance_ = true;
  std::unique_ptr<QTimer> timer_;
  QWidget* canvas_ = nullptr;
  CanvasKind canvasKind_ = CanvasKind::raster;
  std::unique_ptr<WallpaperRenderThread> renderer_;
  bool redrawWaits_ = false;  // asked while a frame was being drawn
  bool announcesNextFrame_ = false;  // a new scene: its first frame is a change under the columns
  int framesDrawn_ = 0;
  int framesSkipped_ = 0;
  MoonLanderSession* lander_ = nullptr;
  QWidget* landerCanvas_ = nullptr;
  std::optional<LanderGround> drawnGround_;
  // The camera the frame being made projects with (its inputs point here).
  mutable LunarLanderCamera landerCamera_;
  std::optional<QPointF> dragStart_;
  double pinchScale_ = 1;
};

}  // namespace Orvanta
