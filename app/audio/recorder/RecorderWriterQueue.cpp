#include "app/audio/recorder/RecorderWriterQueue.h"

#include <pthread.h>

namespace Orvanta {

RecorderWriterQueue::RecorderWriterQueue() : worker_([this] { run(); }) {}

RecorderWriterQueue::~RecorderWriterQueue() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void RecorderWriterQueue::async(std::function<void()> work) {
  {
    const std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void RecorderWriterQueue::sync(const std::function<void()>& work) {
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  bool done = false;
  async([&] {
    work();
    const std::lock_guard lock(doneMutex);
    done = true;
    doneSignal.notify_one();
  });
  std::unique_lock lock(doneMutex);
  doneSignal.wait(lock, [&] { return done; });
}

void RecorderWriterQueue::run() {
  pthread_setname_np(pthread_self(), "recorder-writer");
  for (;;) {
    std::function<void()> next;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
      if (work_.empty()) return;
      next = std::move(work_.front());
      work_.pop_front();
    }
    next();
  }
}

}  // namespace Orvanta
