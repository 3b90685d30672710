#include "app/platform/stall/EarlyPoolThreads.h"

#include <QThreadPool>
#include <QVariantAnimation>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace Orvanta {

namespace {

// Held by `count` tasks at once, so the pool makes a thread for each; each
// lets go once all have arrived or a second has passed (the pool may be
// smaller by then, or busy).
struct Gathering {
  explicit Gathering(int count) : waiting(count) {}
  void arriveAndWait() {
    std::unique_lock lock(mutex);
    if (--waiting <= 0) {
      all.notify_all();
      return;
    }
    all.wait_for(lock, std::chrono::seconds(1), [this] { return waiting <= 0; });
  }
  std::mutex mutex;
  std::condition_variable all;
  int waiting;
};

}  // namespace

std::jthread startPoolThreadsEarly() {
  QThreadPool* pool = QThreadPool::globalInstance();
  // Idle threads wait without waking, so keeping them costs nothing at idle.
  pool->setExpiryTimeout(-1);
  const int count = pool->maxThreadCount();
  return std::jthread([pool, count] {
    auto gathering = std::make_shared<Gathering>(count);
    for (int i = 0; i < count; ++i) pool->start([gathering] { gathering->arriveAndWait(); });
  });
}

void makeAnimationTimersEarly() {
  QVariantAnimation animation;
  animation.setDuration(1);
  animation.start();
  animation.stop();
}

}  // namespace Orvanta
