#include "app/shell/wallpapers/views/WallpaperRenderThread.h"

#include <QMetaObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/platform/threads/SeparateArenaWorker.h"
#include "app/platform/scene/OpenGLDriverTurn.h"
#include "app/platform/scene/SceneOffscreenRenderer.h"
#include "app/shell/wallpapers/views/WallpaperPictures.h"

namespace Orvanta {

namespace {

QSurfaceFormat wallpaperSurfaceFormat() {
  QSurfaceFormat format = QSurfaceFormat::defaultFormat();
  format.setAlphaBufferSize(8);
  format.setSamples(0);
  return format;
}

// Qt's engine binds its target again whenever it starts or resumes.
class FramebufferPaintDevice final : public QOpenGLPaintDevice {
 public:
  explicit FramebufferPaintDevice(QOpenGLFramebufferObject& target) : QOpenGLPaintDevice(target.size()), target_(target) {}
  void ensureActiveTarget() override { target_.bind(); }

 private:
  QOpenGLFramebufferObject& target_;
};

// The bound framebuffer's `box` (device pixels, y down) as an image in
// the painter's byte order, rows top down.
QImage readBack(QOpenGLFunctions& gl, const QRect& box, int targetHeight, double ratio) {
  QImage read(box.size(), QImage::Format_ARGB32_Premultiplied);
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.glReadPixels(box.x(), targetHeight - box.y() - box.height(), box.width(), box.height(), GL_BGRA,
                  GL_UNSIGNED_BYTE, read.bits());
  QImage image = std::move(read).mirrored();
  image.setDevicePixelRatio(ratio);
  return image;
}

// The bound framebuffer's `box` (device pixels, y down) in OpenGL's own
// order (rows bottom up, bytes red, green, blue and alpha), which the
// enlarging turns: no conversion in the driver and no copy to turn the rows.
QImage readTarget(QOpenGLFunctions& gl, const QRect& box, int targetHeight, double ratio) {
  QImage read(box.size(), QImage::Format_ARGB32_Premultiplied);
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.glReadPixels(box.x(), targetHeight - box.y() - box.height(), box.width(), box.height(), GL_RGBA,
                  GL_UNSIGNED_BYTE, read.bits());
  read.setDevicePixelRatio(ratio);
  return read;
}

// The target's pixels (of `target`, at `scale` device pixels a unit of the
// frame) that the frame's paint may touch, with its smoothed fringe and the
// doubling's neighbour; empty for none.
QRect paintedBox(const WallpaperFrame& frame, double scale, QSize target) {
  const QRectF bounds = wallpaperFrameBounds(frame);
  if (bounds.isNull()) return {};
  const QRectF scaled(bounds.topLeft() * scale, bounds.size() * scale);
  return scaled.adjusted(-2, -2, 2, 2).toAlignedRect() & QRect(QPoint(), target);
}

// A backdrop a picture can be laid over: an opaque colour.
std::optional<QColor> laidOver(std::optional<QColor> backdrop) {
  return backdrop && backdrop->isValid() && backdrop->alpha() == 255 ? backdrop : std::nullopt;
}

bool isSoftwareRenderer(QOpenGLContext& context) {
  const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  const QByteArray renderer = QByteArray(name ? name : "").toLower();
  return renderer.contains("llvmpipe") || renderer.contains("softpipe") || renderer.contains("software") ||
         renderer.contains("swrast");
}

// Soft paint on a software renderer is drawn at a fraction of the pixels
// (a quarter or a sixteenth of the fragments and samples) and doubled here
// once or twice (twice as the driver's stretch and the doubling gave it,
// softer than one stretch by four), so that the GUI thread pastes it 1:1
// (Qt's own stretch there wakes its thread pool). `readBack`: `drawn` as
// OpenGL read it (`readTarget`). `backdrop`: the last doubling lays the
// picture over that colour (opaque), so the GUI thread copies it.
// `clear`: the pixel the target was cleared to; `painted` gets the tiles
// of the shown picture that hold anything else.
QImage shownPicture(QImage drawn, int factor, bool readBack = false, std::optional<QColor> backdrop = std::nullopt,
                    QRgb clear = 0, QRegion* painted = nullptr) {
  for (bool read = readBack; factor > 1; factor /= 2, read = false) {
    const bool last = factor == 2;
    drawn = doubledPicture(drawn, read, last ? backdrop : std::nullopt, clear, last ? painted : nullptr);
  }
  return drawn;
}

// Where a picture shown 1:1 at `box` (logical pixels) holds paint, in the
// canvas's pixels; none (all of it) unless a logical pixel is a device one.
std::optional<QRegion> paintedInCanvas(const QRegion& painted, const QRect& box, double ratio) {
  if (ratio != 1) return std::nullopt;
  return painted.translated(box.topLeft()) & box;
}

}  // namespace

// Lives on the render thread; everything OpenGL is made, used and
// destroyed there.
class WallpaperRenderThread::Worker final : public QObject {
 public:
  explicit Worker(QObject* answers) : answers_(answers) {}

  // The context and its surface, made in a turn of the driver's (as every
  // frame and the release are: never beside another thread's OpenGL work).
  // Null where none is made or it does not become current; otherwise
  // whether the renderer is a software one.
  std::optional<bool> makeContext() {
    OpenGLDriverTurn turn;
    if (!QOpenGLContext::supportsThreadedOpenGL()) return std::nullopt;
    context_ = std::make_unique<QOpenGLContext>();
    context_->setFormat(wallpaperSurfaceFormat());
    if (!context_->create()) {
      context_.reset();
      return std::nullopt;
    }
    surface_ = std::make_unique<QOffscreenSurface>();
    surface_->setFormat(context_->format());
    surface_->create();
    // A surface standing in as a hidden window is the GUI thread's alone.
    if (!surface_->isValid() || !surface_->handle() || !context_->makeCurrent(surface_.get())) {
      release();
      return std::nullopt;
    }
    software_ = isSoftwareRenderer(*context_);
    return software_;
  }

  std::optional<WallpaperRendered> draw(const WallpaperRenderJob& job) {
    OpenGLDriverTurn turn;
    if (!context_ || !surface_ || !context_->makeCurrent(surface_.get())) return std::nullopt;
    return drawCurrent(job);
  }

  // Null where nothing can be drawn (the shaders did not link).
  std::optional<WallpaperRendered> drawCurrent(const WallpaperRenderJob& job) {
    const double ratio = job.devicePixelRatio > 0 ? job.devicePixelRatio : 1;
    const QSize pixels(static_cast<int>(std::lround(job.size.width() * ratio)),
                       static_cast<int>(std::lround(job.size.height() * ratio)));
    if (pixels.isEmpty()) return WallpaperRendered{};
    auto& gl = *context_->functions();
    WallpaperRendered rendered;
    if (job.terrain) {
      if (!mesh_) mesh_ = std::make_unique<WallpaperTerrainMesh>();
      TerrainMeshFrame frame = *job.terrain;
      // The lander's still ground stays sharp.
      const bool halves = software_ && !job.sharp;
      const double drawn = halves ? ratio / 2 : ratio;
      frame.devicePixelRatio = drawn;
      const QRect box = mesh_->coveredBox(frame);
      if (box.isEmpty()) return mesh_->isLinked() ? std::optional(rendered) : std::nullopt;
      fitTerrainTarget(plain_, box.size());
      if (!plain_->bind() || !mesh_->draw(gl, frame, box)) return std::nullopt;
      rendered.box = QRectF(QPointF(box.topLeft()) / drawn, QSizeF(box.size()) / drawn).toAlignedRect();
      rendered.laidOver = halves ? laidOver(job.backdrop) : std::nullopt;
      QRegion painted;
      rendered.image = shownPicture(readTerrainRows(gl, QRect(QPoint(), box.size()), drawn), halves ? 2 : 1, false,
                                    rendered.laidOver, 0, &painted);
      if (halves) rendered.painted = paintedInCanvas(painted, rendered.box, ratio);
      plain_->release();
      return rendered;
    }
    // The scenes' paint is soft too (thin, faint or blurred): on a software
    // renderer drawn at half the pixels each way, and a frame drawn smaller
    // on its own (a quarter each way) straight at that size, doubled twice
    // here rather than stretched by the driver first.
    const bool halves = software_;
    WallpaperFrame frame = job.makeFrame ? job.makeFrame() : job.frame;
    int factor = 1;
    if (halves) {
      factor = frame.resolution <= 0.25 ? 4 : 2;
      frame.resolution = std::min(1.0, factor * frame.resolution);
    }
    const double drawn = ratio / factor;
    const QSize target((pixels.width() + factor - 1) / factor, (pixels.height() + factor - 1) / factor);
    // Drawn smaller, the target has no samples: the wallpaper's pass smooths
    // the edges by its triangles' own cover (a quarter of the samples to
    // clear, blend and resolve). Otherwise Qt's engine smooths them through
    // multisampling. The pass needs the depth buffer.
    const int sampleCount = halves ? 0 : 4;
    if (!samples_ || samples_->size() != target || sampleCount_ != sampleCount) {
      sampleCount_ = sampleCount;
      QOpenGLFramebufferObjectFormat format;
      format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
      format.setSamples(sampleCount);
      samples_ = std::make_unique<QOpenGLFramebufferObject>(target, format);
      resolved_ = sampleCount > 0 ? std::make_unique<QOpenGLFramebufferObject>(target) : nullptr;
    }
    if (!samples_->isValid() || (resolved_ && !resolved_->isValid()) || !samples_->bind()) return std::nullopt;
    {
      FramebufferPaintDevice device(*samples_);
      device.setDevicePixelRatio(ratio);
      QPainter painter(&device);
      // Qt's engine takes no ratio below 1: the painter scales instead.
      if (factor > 1) painter.scale(1.0 / factor, 1.0 / factor);
      paintWallpaperFrameOnClear(painter, frame);
    }
    QOpenGLFramebufferObject* read = samples_.get();
    if (resolved_) {
      QOpenGLFramebufferObject::blitFramebuffer(resolved_.get(), samples_.get());
      read = resolved_.get();
      read->bind();
    }
    // A count of pixels not divisible by the factor comes back a little
    // longer, shown 1:1 all the same. At a whole ratio only the part the
    // paint may touch is read, doubled and shown (a sparse frame costs what
    // it covers); not where the driver stretches a smaller picture, whose
    // blur reaches further.
    QRect box(QPoint(), target);
    const bool boxes = ratio == 1 && frame.resolution >= 1;
    if (boxes) {
      box = paintedBox(frame, ratio / factor, target);
      if (box.isEmpty()) {
        read->release();
        return rendered;
      }
    }
    rendered.box = halves ? QRectF(QPointF(box.topLeft() * factor) / ratio, QSizeF(box.size() * factor) / ratio)
                                .toAlignedRect()
                          : (boxes ? box : QRect(QPoint(), job.size));
    // An opaque frame is pasted as it is, without a blend; a translucent
    // one drawn smaller is laid over a plain backdrop as it is doubled.
    const QRectF canvas(QPointF(), QSizeF(target * factor) / ratio);
    const bool opaque = isOpaqueWallpaperFrame(frame, canvas);
    const std::optional<QColor> backdrop = factor > 1 && !opaque ? laidOver(job.backdrop) : std::nullopt;
    QRegion painted;
    rendered.image = factor > 1 ? shownPicture(readTarget(gl, box, target.height(), drawn), factor, true, backdrop,
                                               wallpaperFrameClearPixel(frame, canvas), &painted)
                                : readBack(gl, box, target.height(), drawn);
    rendered.laidOver = backdrop;
    if (factor > 1) rendered.painted = paintedInCanvas(painted, rendered.box, ratio);
    if (opaque) rendered.image.reinterpretAsFormat(QImage::Format_RGB32);
    read->release();
    return rendered;
  }

  // Before the thread ends: the context's objects go with it.
  void release() {
    OpenGLDriverTurn turn;
    if (context_ && surface_ && context_->makeCurrent(surface_.get())) {
      // The wallpaper pass keeps its programs and targets on the context.
      for (auto* kept : context_->findChildren<QObject*>(Qt::FindDirectChildrenOnly)) delete kept;
      mesh_.reset();
      plain_.reset();
      samples_.reset();
      resolved_.reset();
      context_->doneCurrent();
    }
    context_.reset();
    surface_.reset();
  }

  QObject* answers() const { return answers_; }

 private:
  QObject* answers_;
  std::unique_ptr<QOpenGLContext> context_;
  std::unique_ptr<QOffscreenSurface> surface_;
  bool software_ = false;
  std::unique_ptr<WallpaperTerrainMesh> mesh_;
  std::unique_ptr<QOpenGLFramebufferObject> plain_, samples_, resolved_;
  int sampleCount_ = 0;  // as asked for `samples_`
};

WallpaperRenderThread::WallpaperRenderThread(std::function<void(WallpaperRendered)> shown,
                                             std::function<void()> ready, std::function<void()> failed)
    : shown_(std::move(shown)), whenReady_(std::move(ready)), failed_(std::move(failed)) {
  thread_.setObjectName(QStringLiteral("wallpaper frames"));
  worker_ = new Worker(&receiver_);
  worker_->moveToThread(&thread_);
  thread_.start();
  // The screens' threads would otherwise each be the program's first use of
  // OpenGL at once; gone before the load, this one makes nothing.
  whenOpenGLIsLoaded(&receiver_, [this] {
    QMetaObject::invokeMethod(worker_, [this, worker = worker_] {
      const std::optional<bool> software = worker->makeContext();
      QMetaObject::invokeMethod(worker->answers(), [this, software] {
        if (!software) {
          if (!std::exchange(failedOnce_, true)) failed_();
          return;
        }
        ready_ = true;
        software_ = *software;
        whenReady_();
      });
    });
  });
}

bool WallpaperRenderThread::render(WallpaperRenderJob job) {
  if (!ready_ || busy_) return false;
  busy_ = true;
  QMetaObject::invokeMethod(worker_, [this, worker = worker_, job = std::move(job)] {
    std::optional<WallpaperRendered> rendered = worker->draw(job);
    QMetaObject::invokeMethod(worker->answers(), [this, rendered = std::move(rendered)]() mutable {
      busy_ = false;
      if (!rendered) {
        ready_ = false;
        if (!std::exchange(failedOnce_, true)) failed_();
        return;
      }
      shown_(std::move(*rendered));
    });
  });
  return true;
}

WallpaperRenderThread::~WallpaperRenderThread() {
  // At most the frame being drawn runs before the release.
  QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->release(); });
  thread_.quit();
  thread_.wait();
  delete worker_;
  // Its context's targets and pictures stay in the allocator's free lists
  // otherwise.
  returnFreedMemorySoon();
}

}  // namespace Orvanta
