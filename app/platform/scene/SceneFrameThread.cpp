#include "app/platform/scene/SceneFrameThread.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <pthread.h>

#include "app/platform/threads/SeparateArenaWorker.h"
#include "app/platform/scene/SceneOffscreenRenderer.h"

namespace Orvanta {

SceneFrameThread::SceneFrameThread(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
  shared_->owner = this;
  thread_ = std::thread([shared = shared_] { run(shared); });
}

SceneFrameThread::~SceneFrameThread() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    shared_->owner = nullptr;
    shared_->pending.reset();
  }
  shared_->wake.notify_one();
  // Joined off the GUI thread; the pool's end at exit waits for it.
  QThreadPool::globalInstance()->start([thread = std::make_shared<std::thread>(std::move(thread_))] {
    thread->join();
    // The context, its framebuffers and the thread's scene went with it.
    if (auto* application = QCoreApplication::instance())
      QMetaObject::invokeMethod(application, [] { returnFreedMemorySoon(); }, Qt::QueuedConnection);
  });
}

bool SceneFrameThread::drawsInSoftware() const { return shared_->software.load(); }

void SceneFrameThread::request(Step step, QSize size) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->pending.emplace(std::move(step), size);
  }
  shared_->wake.notify_one();
}

void SceneFrameThread::run(const std::shared_ptr<Shared>& shared) {
  // Named for a look at the program's threads (and a core's).
  pthread_setname_np(pthread_self(), sceneFrameThreadName);
  std::unique_ptr<SceneOffscreenRenderer> renderer;
  QString failure;
  // Tells the owner, while there is one.
  const auto tell = [&shared](const auto& signal) {
    std::lock_guard lock(shared->mutex);
    if (shared->owner) signal(*shared->owner);
  };
  for (;;) {
    std::pair<Step, QSize> next;
    {
      std::unique_lock lock(shared->mutex);
      shared->wake.wait(lock, [&shared] { return shared->stopping || shared->pending; });
      if (shared->stopping) break;
      next = std::move(*shared->pending);
      shared->pending.reset();
    }
    if (!failure.isEmpty()) continue;
    if (!renderer) {
      // Its surface too is made here, in a turn of the driver's, never
      // beside another thread's frame.
      auto made = SceneOffscreenRenderer::make();
      if (!made) {
        failure = made.error();
        tell([&failure](SceneFrameThread& owner) { Q_EMIT owner.failed(failure); });
        continue;
      }
      renderer = std::move(*made);
      const QString name = renderer->rendererName().toLower();
      shared->software = name.contains(u"llvmpipe") || name.contains(u"softpipe") || name.contains(u"software") ||
                         name.contains(u"swrast");
    }
    const View view = next.first();
    if (!view.scene || !view.pointOfView) continue;
    auto picture = renderer->render(*view.scene, *view.pointOfView, next.second);
    if (!picture) {
      // A size the driver refuses fails that frame only.
      tell([&picture](SceneFrameThread& owner) { Q_EMIT owner.failed(picture.error()); });
      continue;
    }
    tell([&picture](SceneFrameThread& owner) { Q_EMIT owner.frameDrawn(*picture); });
  }
  // The context and its surface go on the thread they belong to.
  renderer.reset();
}

}  // namespace Orvanta
