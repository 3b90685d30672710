#include "app/platform/media/MediaOpenGLProbe.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QMetaObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QThreadPool>

#include <utility>
#include <vector>

namespace Orvanta {

namespace {

struct Probe {
  std::optional<bool> answer;
  bool started = false;
  std::vector<std::pair<QPointer<QObject>, std::function<void(bool)>>> waiting;
};

Probe& probe() {
  static Probe shared;
  return shared;
}

// A rasterizer on the CPU (Mesa's llvmpipe, softpipe, swrast) draws the
// video no faster than the painter, while a GL view makes the main thread
// create two contexts (the view's and its window's composition, about a
// second each under a loaded machine's sanitizers) and composes the whole
// window through it at every frame: the painter keeps the surface there.
bool isSoftwareRenderer(QOpenGLContext& context) {
  const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  const QString name = QString::fromLatin1(renderer != nullptr ? renderer : "").toLower();
  return name.contains(u"llvmpipe") || name.contains(u"softpipe") || name.contains(u"software");
}

// Main thread, once the driver is loaded (or could not be).
void finish(bool contextMade) {
  bool usable = false;
  if (contextMade) {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (surface.isValid() && context.create() && context.makeCurrent(&surface)) {
      usable = !isSoftwareRenderer(context);
      context.doneCurrent();
    }
  }
  auto& state = probe();
  state.answer = usable;
  for (auto& [context, answer] : std::exchange(state.waiting, {})) {
    if (context) answer(usable);
  }
}

void start() {
  const QString platform = QGuiApplication::platformName();
  if (platform == u"offscreen" || platform == u"minimal") {
    QMetaObject::invokeMethod(qApp, [] { finish(false); }, Qt::QueuedConnection);
    return;
  }
  // Qt's own check whether contexts may be made on other threads makes a
  // context itself, so it runs on the worker too; where the answer is no,
  // the check that follows runs on the main thread, as it did before.
  // The image formats' plugins load first: the views made with the surface
  // load them as they show their icons, and a plugin's dlopen on the main
  // thread would wait out the driver's load behind the loader's lock.
  QPointer<QObject> application = qApp;
  QThreadPool::globalInstance()->start([application] {
    (void)QImageReader::supportedImageFormats();
    bool made = true;
    if (QOpenGLContext::supportsThreadedOpenGL()) {
      QOpenGLContext context;
      made = context.create();
    }
    if (application) QMetaObject::invokeMethod(application, [made] { finish(made); }, Qt::QueuedConnection);
  });
}

}  // namespace

std::optional<bool> openGLProbeAnswer() { return probe().answer; }

void whenOpenGLProbed(QObject* context, std::function<void(bool usable)> answer) {
  auto& state = probe();
  if (state.answer) {
    QMetaObject::invokeMethod(
        context, [answer = std::move(answer), usable = *state.answer] { answer(usable); }, Qt::QueuedConnection);
    return;
  }
  state.waiting.emplace_back(context, std::move(answer));
  if (std::exchange(state.started, true)) return;
  start();
}

}  // namespace Orvanta
