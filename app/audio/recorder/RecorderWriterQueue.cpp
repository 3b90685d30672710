/*
 * Runs a recording's file work on one thread, taking audio from rings before each queued task.
 * Submitting puts work under the mutex and then wakes the worker through a semaphore; a capture
 * thread uses the wake alone.
 */
#include "app/audio/recorder/RecorderWriterQueue.h"

#include <pthread.h>

#include <condition_variable>
#include <vector>

namespace Orvanta {

// `worker_` is declared last, so the members that run() uses exist before the thread starts.
RecorderWriterQueue::RecorderWriterQueue() : worker_([this] { run(); }) {}

RecorderWriterQueue::~RecorderWriterQueue() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake();
  worker_.join();
}

void RecorderWriterQueue::wake() noexcept {
  if (!signalled_.exchange(true, std::memory_order_acq_rel)) ready_.release();
}

void RecorderWriterQueue::async(std::function<void()> work) {
  {
    const std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
  }
  wake();
}

void RecorderWriterQueue::sync(const std::function<void()>& work) {
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  bool done = false;
  async([&] {
    work();
    const std::lock_guard lock(doneMutex);
    done = true;
    // Notified under the lock, so the waiter cannot return and end `doneSignal` while it is still
    // in use.
    doneSignal.notify_one();
  });
  std::unique_lock lock(doneMutex);
  doneSignal.wait(lock, [&] { return done; });
}

std::uint64_t RecorderWriterQueue::addDrainer(std::function<void()> drain) {
  const std::lock_guard lock(mutex_);
  const std::uint64_t id = nextDrainer_++;
  drainers_.emplace(id, std::move(drain));
  return id;
}

void RecorderWriterQueue::removeDrainer(std::uint64_t id) {
  const std::lock_guard lock(mutex_);
  drainers_.erase(id);
}

void RecorderWriterQueue::run() {
  pthread_setname_np(pthread_self(), "recorder-writer");
  std::vector<std::function<void()>> drainers;
  for (;;) {
    ready_.acquire();
    signalled_.exchange(false, std::memory_order_acq_rel);
    for (;;) {
      std::function<void()> next;
      bool stopping = false;
      drainers.clear();
      {
        const std::lock_guard lock(mutex_);
        for (const auto& [id, drain] : drainers_) drainers.push_back(drain);
        if (!work_.empty()) {
          next = std::move(work_.front());
          work_.pop_front();
        }
        stopping = stopping_;
      }
      // Run from copies without the mutex, so a drainer may submit work itself. Stopping returns
      // only from a pass that found no work, after its drainers ran.
      for (const auto& drain : drainers) drain();
      if (!next) {
        if (stopping) return;
        break;
      }
      next();
    }
  }
}

}  // namespace Orvanta
