#include "app/platform/SeparateArenaWorker.h"

#include <pthread.h>

#include <cstdlib>
#include <latch>

namespace Orvanta {

namespace {

// Made once and kept to the end: the thread waits without waking.
QThreadPool* arenaPool = nullptr;
thread_local bool onWorker = false;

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

}  // namespace Orvanta
