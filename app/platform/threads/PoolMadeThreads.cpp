#include "app/platform/threads/PoolMadeThreads.h"

#include <QThreadPool>

#include <utility>

namespace Orvanta {

void PoolMadeThreads::start(Maker make) {
  std::unique_lock lock(mutex_);
  if (std::exchange(asked_, true)) return;
  maker_ = std::move(make);
  auto* pool = QThreadPool::globalInstance();
  if (pool == nullptr) {
    threads_ = maker_();
    done_ = true;
    return;
  }
  task_ = QRunnable::create([this] { this->make(); });
  lock.unlock();
  pool->start(task_);
}

void PoolMadeThreads::make() {
  auto threads = maker_();
  // Told under the lock: stop() may go on the moment it is let go.
  std::lock_guard lock(mutex_);
  threads_ = std::move(threads);
  done_ = true;
  made_.notify_all();
}

void PoolMadeThreads::stop(WhenTakenBack whenTakenBack) {
  std::vector<std::thread> threads;
  {
    std::unique_lock lock(mutex_);
    // The task cannot end while the lock is held, so a task not done is
    // still alive.
    auto* pool = QThreadPool::globalInstance();
    if (task_ != nullptr && !done_ && pool != nullptr && pool->tryTake(task_)) {
      delete task_;
      if (whenTakenBack == WhenTakenBack::makeHere) threads_ = maker_();
      done_ = true;
    }
    task_ = nullptr;
    made_.wait(lock, [this] { return !asked_ || done_; });
    threads = std::move(threads_);
  }
  for (auto& thread : threads) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace Orvanta
