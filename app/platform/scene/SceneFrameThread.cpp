#include "app/platform/scene/SceneFrameThread.h"

#include <pthread.h>

#include "app/platform/threads/SeparateArenaWorker.h"
#include "app/platform/scene/SceneOffscreenRenderer.h"

namespace Orvanta {

SceneFrameThread::SceneFrameThread(QObject* parent) : QObject(parent) {
  thread_ = std::thread([this] { run(); });
}

SceneFrameThread::~SceneFrameThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    pending_.reset();
  }
  wake_.notify_one();
  thread_.join();
  // The context, its framebuffers and the thread's scene went with it.
  returnFreedMemorySoon();
}

void SceneFrameThread::request(Step step, QSize size) {
  {
    std::lock_guard lock(mutex_);
    pending_.emplace(std::move(step), size);
  }
  wake_.notify_one();
}

void SceneFrameThread::run() {
  // Named for a look at the program's threads (and a core's).
  pthread_setname_np(pthread_self(), sceneFrameThreadName);
  std::unique_ptr<SceneOffscreenRenderer> renderer;
  QString failure;
  for (;;) {
    std::pair<Step, QSize> next;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || pending_; });
      if (stopping_) break;
      next = std::move(*pending_);
      pending_.reset();
    }
    if (!failure.isEmpty()) continue;
    if (!renderer) {
      // Its surface too is made here, in a turn of the driver's, never
      // beside another thread's frame.
      auto made = SceneOffscreenRenderer::make();
      if (!made) {
        failure = made.error();
        Q_EMIT failed(failure);
        continue;
      }
      renderer = std::move(*made);
      const QString name = renderer->rendererName().toLower();
      software_ = name.contains(u"llvmpipe") || name.contains(u"softpipe") || name.contains(u"software") ||
                  name.contains(u"swrast");
    }
    const View view = next.first();
    if (!view.scene || !view.pointOfView) continue;
    auto picture = renderer->render(*view.scene, *view.pointOfView, next.second);
    if (!picture) {
      // A size the driver refuses fails that frame only.
      Q_EMIT failed(picture.error());
      continue;
    }
    Q_EMIT frameDrawn(*picture);
  }
  // The context and its surface go on the thread they belong to.
  renderer.reset();
}

}  // namespace Orvanta
