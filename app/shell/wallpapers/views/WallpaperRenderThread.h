#pragma once
// The animated wallpaper's frames drawn on a thread of their own. Its
// OpenGL context (whose making loads the driver), its shaders (which a
// software renderer compiles for seconds under load) and its targets (a
// 4× multisampled one for the scenes Qt's engine draws, a plain one on a
// software renderer) are made and used there; each frame comes back as a
// picture of the part it covers, which a plain child of the backdrop paints. The GUI thread only paints
// the pictures. The thread's OpenGL work is done in turns of the driver's
// (OpenGLDriverTurn.h), its surface made there too.
//
// Owner: the layer. Thread: made, fed and destroyed on the GUI thread; the
// callbacks come on it too, never after destruction, which waits for a
// frame being drawn. Fails by calling `failed` (no context, no surface, or
// shaders that do not link); the layer's painter then takes over.
#include <QColor>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

#include "app/terrain/FractalTerrainHeightMap.h"
#include "app/shell/wallpapers/views/WallpaperFrame.h"
#include "app/shell/wallpapers/views/WallpaperTerrainMesh.h"

namespace Orvanta {

struct WallpaperRenderJob {
  // The terrain through its vertex buffers, only the box it covers;
  // otherwise `frame` through Qt's engine and the wallpaper's own pass.
  std::optional<TerrainMeshFrame> terrain;
  std::shared_ptr<const FractalTerrainHeightMap> heights;  // what `terrain` points at
  WallpaperFrame frame;
  // Makes `frame` on the render thread instead (from copies it owns).
  std::function<WallpaperFrame()> makeFrame;
  QSize size;  // logical pixels
  double devicePixelRatio = 1;
  // The one colour under the canvas, where it is one: a picture doubled
  // here comes back laid over it (opaque).
  std::optional<QColor> backdrop;
  // The terrain at full size on a software renderer too (the presented
  // lander's still ground).
  bool sharp = false;
};

struct WallpaperRendered {
  QImage image;  // premultiplied, with its device pixel ratio; null: nothing shows
  QRect box;     // where the image lies, logical pixels
  // The backdrop's colour `image` is laid over (it is opaque, and the rest
  // of the canvas is that colour); none where it is to be blended.
  std::optional<QColor> laidOver;
  // Where `image` holds paint (logical pixels, inside `box`); elsewhere in
  // `box` it is its cleared pixel throughout. None: anywhere.
  std::optional<QRegion> painted;
};

class WallpaperRenderThread final {
 public:
  WallpaperRenderThread(std::function<void(WallpaperRendered)> shown, std::function<void()> ready,
                        std::function<void()> failed);
  ~WallpaperRenderThread();
  WallpaperRenderThread(const WallpaperRenderThread&) = delete;
  WallpaperRenderThread& operator=(const WallpaperRenderThread&) = delete;

  // The context is current on its thread and takes frames.
  bool isReady() const { return ready_; }
  // A frame is being drawn; a new one waits for it.
  bool isBusy() const { return busy_; }
  // The renderer is Mesa's or another software rasteriser.
  bool isSoftware() const { return software_; }
  // Starts drawing `job`; false when not ready or busy (nothing queued).
  bool render(WallpaperRenderJob job);

  class Worker;

 private:
  std::function<void(WallpaperRendered)> shown_;
  std::function<void()> whenReady_, failed_;
  QObject receiver_;  // the GUI thread's end of the worker's answers
  QThread thread_;
  Worker* worker_ = nullptr;
  bool ready_ = false, busy_ = false, software_ = false, failedOnce_ = false;
};

}  // namespace Orvanta
