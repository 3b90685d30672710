#pragma once
// The scene renderer drawing into a multisampled framebuffer of its own
// OpenGL 3.3 core context on an offscreen surface, read back as a QImage
// (premultiplied ARGB). Made, used and destroyed on one thread, each call
// in a turn of the driver's (OpenGLDriverTurn.h); the platform must offer
// OpenGL (the xcb platform does, the offscreen one does not).
#include <QImage>
#include <QSize>
#include <QString>

#include <expected>
#include <functional>
#include <memory>

#include "app/platform/scene/Scene.h"

class QObject;
class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

namespace Orvanta {

class SceneRenderer;

// Runs `then` on the GUI thread once the OpenGL driver is loaded, which a
// worker does on the first call (its load takes the GUI thread hundreds of
// milliseconds); nothing if `receiver` is gone by then. Every first use of
// OpenGL in the program waits for it, on any thread: Qt's set-up on the
// first use is not safe from two threads at once. GUI thread only.
void whenOpenGLIsLoaded(QObject* receiver, std::function<void()> then);

class SceneOffscreenRenderer {
 public:
  // Fails with the reason where no 3.3 core context can be made. The
  // context and its offscreen surface are made on, and belong to, the
  // calling thread, which then alone uses the renderer and destroys it. Off
  // the GUI thread that needs a platform whose offscreen surfaces are not
  // windows (xcb's are GLX pbuffers).
  static std::expected<std::unique_ptr<SceneOffscreenRenderer>, QString> make(int samples = 2);
  SceneOffscreenRenderer(const SceneOffscreenRenderer&) = delete;
  SceneOffscreenRenderer& operator=(const SceneOffscreenRenderer&) = delete;
  ~SceneOffscreenRenderer();

  // Draws one frame of `size` pixels and waits for the GPU to finish it.
  std::expected<void, QString> draw(const Scene& scene, const SceneNode& pointOfView, QSize size);
  // The last frame drawn; null before the first.
  QImage image();
  std::expected<QImage, QString> render(const Scene& scene, const SceneNode& pointOfView, QSize size);

  // The driver's own name for itself (GL_RENDERER).
  QString rendererName() const { return rendererName_; }

 private:
  SceneOffscreenRenderer();
  bool makeCurrent();

  std::expected<void, QString> start();

  std::unique_ptr<QOffscreenSurface> surface_;
  std::unique_ptr<QOpenGLContext> context_;
  std::unique_ptr<QOpenGLFramebufferObject> framebuffer_;
  std::unique_ptr<SceneRenderer> renderer_;
  int samples_ = 2;
  QString rendererName_;
};

}  // namespace Orvanta
