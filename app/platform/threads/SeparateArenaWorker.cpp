#include "app/platform/threads/SeparateArenaWorker.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <pthread.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <cstdlib>
#include <latch>

namespace Orvanta {

namespace {

// Made once and kept to the end: the thread waits without waking.
QThreadPool* arenaPool = nullptr;
thread_local bool onWorker = false;
std::atomic<std::uint64_t> trimsRun{0};

}  // namespace

void startSeparateArenaWorker() {
  if (arenaPool != nullptr) return;
  auto* pool = new QThreadPool;
  pool->setMaxThreadCount(1);
  pool->setExpiryTimeout(-1);
  std::latch allocated(1);
  pool->start([&allocated] {
    pthread_setname_np(pthread_self(), "bulk.arena");
    onWorker = true;
    // The thread's first allocation is what gives it its arena; the rest of
    // main waits for it so that no other thread takes that arena first.
    void* first = std::malloc(64);
    std::free(first);
    allocated.count_down();
  });
  allocated.wait();
  arenaPool = pool;
}

QThreadPool* separateArenaPool() { return arenaPool; }

bool isOnSeparateArenaWorker() { return onWorker; }

void runOnSeparateArena(const std::function<void()>& work) {
  if (arenaPool == nullptr || onWorker) {
    work();
    return;
  }
  std::latch done(1);
  arenaPool->start([&] {
    work();
    done.count_down();
  });
  done.wait();
}

std::uint64_t freedMemoryReturns() { return trimsRun.load(std::memory_order_relaxed); }

void returnFreedMemorySoon() {
#if defined(__GLIBC__)
  static QPointer<QTimer> timer;
  if (!timer) {
    auto* app = QCoreApplication::instance();
    if (app == nullptr) return;
    timer = new QTimer(app);
    timer->setSingleShot(true);
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout, app, [] {
      // A trim holds each arena's lock in turn while it walks its free
      // chunks: off the GUI thread, on a thread that waits for nothing.
      const auto trim = [] {
        malloc_trim(0);
        trimsRun.fetch_add(1, std::memory_order_relaxed);
      };
      if (arenaPool != nullptr) {
        arenaPool->start(trim);
      } else {
        QThreadPool::globalInstance()->start(trim);
      }
    });
  }
  timer->start();
#endif
}

}  // namespace Orvanta
