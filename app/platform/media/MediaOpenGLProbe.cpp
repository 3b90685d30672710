#include "app/platform/media/MediaOpenGLProbe.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QMetaObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <utility>
#include <vector>

#include "app/platform/scene/OpenGLDriverTurn.h"
#include "app/platform/scene/SceneOffscreenRenderer.h"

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

// Main thread: the answer, to every waiting surface.
void answerAll(bool usable) {
  auto& state = probe();
  state.answer = usable;
  for (auto& [context, answer] : std::exchange(state.waiting, {})) {
    if (context) answer(usable);
  }
}

// A context made current on `surface`, on a renderer worth a GL view.
bool usableOn(QOffscreenSurface& surface) {
  QOpenGLContext context;
  if (!context.create() || !context.makeCurrent(&surface)) return false;
  const bool usable = !isSoftwareRenderer(context);
  context.doneCurrent();
  return usable;
}

// The same on a worker, its surface made there too, all in one turn of the
// driver's: the frame and wallpaper threads may be drawing meanwhile. A
// surface that stands in as a hidden window is the main thread's alone.
std::optional<bool> usableOnWorker(bool& contextMade) {
  OpenGLDriverTurn turn;
  {
    QOpenGLContext context;
    contextMade = context.create();
  }
  if (!contextMade) return std::nullopt;
  QOffscreenSurface surface;
  surface.create();
  if (!surface.isValid()) return false;
  if (!surface.handle()) return std::nullopt;
  return usableOn(surface);
}

// Main thread, where contexts may not be made on other threads, or the
// surface could not be made there.
void finishHere(bool contextMade) {
  if (!contextMade) {
    answerAll(false);
    return;
  }
  QOffscreenSurface surface;
  surface.create();
  answerAll(surface.isValid() && usableOn(surface));
}

void start() {
  const QString platform = QGuiApplication::platformName();
  if (platform == u"offscreen" || platform == u"minimal") {
    QMetaObject::invokeMethod(qApp, [] { finishHere(false); }, Qt::QueuedConnection);
    return;
  }
  // Qt's own check whether contexts may be made on other threads makes a
  // context itself, so it runs on the worker too; where the answer is no,
  // the check that follows runs on the main thread.
  // The image formats' plugins load first: the views made with the surface
  // load them as they show their icons, and a plugin's dlopen on the main
  // thread would wait out the driver's load behind the loader's lock.
  // After the program's first use of OpenGL, which must not run beside it.
  whenOpenGLIsLoaded(qApp, [] {
    QPointer<QObject> application = qApp;
    QThreadPool::globalInstance()->start([application] {
      (void)QImageReader::supportedImageFormats();
      bool made = true;
      std::optional<bool> usable;
      if (QOpenGLContext::supportsThreadedOpenGL()) usable = usableOnWorker(made);
      if (application) {
        QMetaObject::invokeMethod(
            application,
            [made, usable] {
              if (usable) answerAll(*usable);
              else finishHere(made);
            },
            Qt::QueuedConnection);
      }
    });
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
