#include "app/platform/scene/SceneOffscreenRenderer.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include "app/platform/scene/SceneRenderer.h"
#include "app/platform/scene/SceneSurfaceFormat.h"

namespace Orvanta {

SceneOffscreenRenderer::SceneOffscreenRenderer() = default;

SceneOffscreenRenderer::~SceneOffscreenRenderer() {
  if (context_ && makeCurrent()) {
    renderer_->releaseResources();
    framebuffer_.reset();
    context_->doneCurrent();
  }
}

std::expected<std::unique_ptr<SceneOffscreenRenderer>, QString> SceneOffscreenRenderer::make(int samples) {
  std::unique_ptr<SceneOffscreenRenderer> offscreen(new SceneOffscreenRenderer);
  offscreen->samples_ = samples;
  const QSurfaceFormat format = sceneSurfaceFormat(0);
  offscreen->context_ = std::make_unique<QOpenGLContext>();
  offscreen->context_->setFormat(format);
  if (!offscreen->context_->create()) {
    return std::unexpected(QStringLiteral("no OpenGL context could be made on this platform"));
  }
  offscreen->surface_ = std::make_unique<QOffscreenSurface>();
  offscreen->surface_->setFormat(offscreen->context_->format());
  offscreen->surface_->create();
  if (!offscreen->surface_->isValid() || !offscreen->makeCurrent()) {
    return std::unexpected(QStringLiteral("the offscreen OpenGL surface could not be made current"));
  }
  offscreen->renderer_ = std::make_unique<SceneRenderer>();
  if (auto ready = offscreen->renderer_->initialize(); !ready) return std::unexpected(ready.error());
  const auto* name = offscreen->context_->functions()->glGetString(GL_RENDERER);
  offscreen->rendererName_ = QString::fromLatin1(reinterpret_cast<const char*>(name));
  return offscreen;
}

bool SceneOffscreenRenderer::makeCurrent() { return context_->makeCurrent(surface_.get()); }

std::expected<void, QString> SceneOffscreenRenderer::draw(const Scene& scene, const SceneNode& pointOfView,
                                                          QSize size) {
  if (size.isEmpty()) return std::unexpected(QStringLiteral("the picture has no pixels"));
  if (!makeCurrent()) return std::unexpected(QStringLiteral("the OpenGL context could not be made current"));
  if (!framebuffer_ || framebuffer_->size() != size) {
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    format.setSamples(samples_);
    framebuffer_ = std::make_unique<QOpenGLFramebufferObject>(size, format);
    if (!framebuffer_->isValid()) {
      framebuffer_.reset();
      return std::unexpected(QStringLiteral("no framebuffer of %1×%2 could be made").arg(size.width()).arg(size.height()));
    }
  }
  framebuffer_->bind();
  renderer_->render(scene, pointOfView, size);
  context_->functions()->glFinish();
  return {};
}

QImage SceneOffscreenRenderer::image() {
  if (!framebuffer_ || !makeCurrent()) return {};
  // Resolves the samples and turns the rows top down.
  return framebuffer_->toImage(true);
}

std::expected<QImage, QString> SceneOffscreenRenderer::render(const Scene& scene, const SceneNode& pointOfView,
                                                               QSize size) {
  if (auto drawn = draw(scene, pointOfView, size); !drawn) return std::unexpected(drawn.error());
  return image();
}

}  // namespace Orvanta
