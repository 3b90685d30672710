#include "app/platform/scene/SceneOffscreenRenderer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/platform/scene/OpenGLDriverTurn.h"
#include "app/platform/scene/SceneRenderer.h"
#include "app/platform/scene/SceneSurfaceFormat.h"

namespace Orvanta {

SceneOffscreenRenderer::SceneOffscreenRenderer() = default;

SceneOffscreenRenderer::~SceneOffscreenRenderer() {
  // The context and the surface are gone before the turn ends.
  OpenGLDriverTurn turn;
  if (context_ && surface_ && renderer_ && makeCurrent()) {
    renderer_->releaseResources();
    framebuffer_.reset();
    context_->doneCurrent();
  }
  renderer_.reset();
  framebuffer_.reset();
  context_.reset();
  surface_.reset();
}

std::expected<std::unique_ptr<SceneOffscreenRenderer>, QString> SceneOffscreenRenderer::make(int samples) {
  OpenGLDriverTurn turn;
  std::unique_ptr<SceneOffscreenRenderer> offscreen(new SceneOffscreenRenderer);
  offscreen->samples_ = samples;
  offscreen->context_ = std::make_unique<QOpenGLContext>();
  offscreen->context_->setFormat(sceneSurfaceFormat(0));
  if (!offscreen->context_->create()) {
    return std::unexpected(QStringLiteral("no OpenGL context could be made on this platform"));
  }
  offscreen->surface_ = std::make_unique<QOffscreenSurface>();
  offscreen->surface_->setFormat(offscreen->context_->format());
  offscreen->surface_->create();
  // Where the platform has no offscreen surfaces of its own, Qt stands in a
  // hidden window, which only the GUI thread may make.
  if (offscreen->surface_->isValid() && !offscreen->surface_->handle() &&
      QThread::currentThread() != QCoreApplication::instance()->thread()) {
    return std::unexpected(QStringLiteral("this platform has no offscreen OpenGL surfaces off the GUI thread"));
  }
  if (auto started = offscreen->start(); !started) return std::unexpected(started.error());
  return offscreen;
}

std::expected<void, QString> SceneOffscreenRenderer::start() {
  if (!surface_->isValid() || !makeCurrent()) {
    return std::unexpected(QStringLiteral("the offscreen OpenGL surface could not be made current"));
  }
  renderer_ = std::make_unique<SceneRenderer>();
  if (auto ready = renderer_->initialize(); !ready) return std::unexpected(ready.error());
  const auto* name = context_->functions()->glGetString(GL_RENDERER);
  rendererName_ = QString::fromLatin1(reinterpret_cast<const char*>(name));
  return {};
}

bool SceneOffscreenRenderer::makeCurrent() { return context_->makeCurrent(surface_.get()); }

std::expected<void, QString> SceneOffscreenRenderer::draw(const Scene& scene, const SceneNode& pointOfView,
                                                          QSize size) {
  if (size.isEmpty()) return std::unexpected(QStringLiteral("the picture has no pixels"));
  OpenGLDriverTurn turn;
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
  OpenGLDriverTurn turn;
  if (!framebuffer_ || !makeCurrent()) return {};
  // Resolves the samples and turns the rows top down.
  return framebuffer_->toImage(true);
}

std::expected<QImage, QString> SceneOffscreenRenderer::render(const Scene& scene, const SceneNode& pointOfView,
                                                               QSize size) {
  // One turn for both: no other thread's work between the frame and its
  // read back.
  OpenGLDriverTurn turn;
  if (auto drawn = draw(scene, pointOfView, size); !drawn) return std::unexpected(drawn.error());
  return image();
}

namespace {

// Mesa keeps state for the whole process in its driver's globals (the
// CPU's cache topology, the program's path), never freed: unloaded when the
// display closes at the quit, the driver leaves it unreachable, which the
// leak checker reports. Once loaded, the driver stays.
void keepOpenGLDriverLoaded() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* found) {
        const std::string_view path(info->dlpi_name ? info->dlpi_name : "");
        if (path.find("/dri/") != std::string_view::npos && path.ends_with("_dri.so")) {
          static_cast<std::vector<std::string>*>(found)->emplace_back(path);
        }
        return 0;
      },
      &drivers);
  // Outside the walk, which holds the loader's lock.
  for (const auto& path : drivers) (void)dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

void whenOpenGLIsLoaded(QObject* receiver, std::function<void()> then) {
  enum class Load { none, running, done };
  static Load load = Load::none;
  static std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
  if (load == Load::done) return then();
  // No OpenGL there, and no driver to load.
  const QString platform = QGuiApplication::platformName();
  if (platform == u"offscreen" || platform == u"minimal") return then();
  waiting.emplace_back(receiver, std::move(then));
  if (load == Load::running) return;
  load = Load::running;
  // Qt sets up its OpenGL integration on the first use, from whichever
  // thread, unguarded: two threads making their first contexts at once
  // each set up one (and Mesa its display's state), and the one that loses
  // is never freed. So the first use is this one, and every other thread
  // that makes a context waits for it. Qt's check whether contexts may be
  // made on other threads makes a context itself.
  QThreadPool::globalInstance()->start([] {
    // The image formats' plugins first: their loader holds its lock while it
    // opens them, and an icon the GUI thread makes would wait on it for as
    // long as the driver's load holds the dynamic loader's.
    (void)QImageReader::supportedImageFormats();
    OpenGLDriverTurn turn;
    if (QOpenGLContext::supportsThreadedOpenGL()) {
      QOpenGLContext context;
      (void)context.create();
    }
    keepOpenGLDriverLoaded();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
      load = Load::done;
      auto ready = std::move(waiting);
      waiting.clear();
      for (auto& [object, run] : ready)
        if (object) run();
    });
  });
}

}  // namespace Orvanta
