#pragma once
// One worker thread that runs submitted work in order: the file work of a
// recording session. Destruction runs what is queued, then joins.
//
// Thread: submit from any thread; `sync` must not be called from the worker.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Orvanta {

class RecorderWriterQueue {
 public:
  RecorderWriterQueue();
  RecorderWriterQueue(const RecorderWriterQueue&) = delete;
  RecorderWriterQueue& operator=(const RecorderWriterQueue&) = delete;
  ~RecorderWriterQueue();

  void async(std::function<void()> work);
  // Runs `work` after everything queued before it and waits for it.
  void sync(const std::function<void()>& work);
  bool isWorkerThread() const { return std::this_thread::get_id() == worker_.get_id(); }

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> work_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace Orvanta
