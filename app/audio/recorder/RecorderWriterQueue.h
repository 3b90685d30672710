#pragma once
// One worker thread that runs submitted work in order: the file work of a
// recording session. Capture threads hand their audio over through rings
// the sessions drain here: wake() tells the worker without a lock, and each
// wake runs every installed drainer before the queued work. Destruction runs
// what is queued, then joins.
//
// Thread: submit and install from any thread but a capture thread; wake()
// from any thread; `sync` must not be called from the worker.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <semaphore>
#include <thread>

namespace Orvanta {

class RecorderWriterQueue {
 public:
  RecorderWriterQueue();
  RecorderWriterQueue(const RecorderWriterQueue&) = delete;
  RecorderWriterQueue& operator=(const RecorderWriterQueue&) = delete;
  ~RecorderWriterQueue();

  void async(std::function<void()> work);
  // Runs `work` after everything queued before it, and after the drainers
  // have taken what the rings held by then, and waits for it.
  void sync(const std::function<void()>& work);
  bool isWorkerThread() const { return std::this_thread::get_id() == worker_.get_id(); }

  // Neither locks nor allocates: safe on a sound server's stream thread.
  void wake() noexcept;
  // `drain` runs on the worker at every wake until it is removed; a run
  // begun before the removal ends before any work submitted after it.
  std::uint64_t addDrainer(std::function<void()> drain);
  void removeDrainer(std::uint64_t id);

 private:
  void run();

  std::mutex mutex_;
  std::deque<std::function<void()>> work_;
  std::map<std::uint64_t, std::function<void()>> drainers_;
  std::uint64_t nextDrainer_ = 1;
  bool stopping_ = false;
  // Set by the wake that released the worker and cleared by the worker
  // before it looks, so no wake is lost and the count stays at most one.
  std::atomic<bool> signalled_{false};
  std::binary_semaphore ready_{0};
  std::thread worker_;
};

}  // namespace Orvanta
