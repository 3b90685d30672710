#pragma once
// An object's own threads, made by a task of the global thread pool and
// joined at stop: a thread made while a library loads waits for the
// loader's lock, and the object's caller may be the GUI thread. Past the
// end of the global pool (at exit) the caller makes them.
//
// Owner: the object whose threads they are. Thread: start and stop from the
// owner's threads, one at a time; `make` on the pool's thread, or on the
// caller's. stop() comes before the owner's state goes, once the threads
// have been told to end (they may still be made after that, and must then
// end of themselves).
// Failures: none.
#include <QRunnable>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Orvanta {

class PoolMadeThreads {
 public:
  using Maker = std::function<std::vector<std::thread>()>;
  // What stop() does with a task the pool has not begun yet.
  enum class WhenTakenBack {
    // Nothing was asked of the threads yet.
    makeNothing,
    // They still have work to end: made on the caller's thread.
    makeHere,
  };

  PoolMadeThreads() = default;
  PoolMadeThreads(const PoolMadeThreads&) = delete;
  PoolMadeThreads& operator=(const PoolMadeThreads&) = delete;

  // Once: a task of the global pool runs `make`; later calls do nothing.
  void start(Maker make);
  // Takes back a task still queued, or waits until it has made the
  // threads, then joins them.
  void stop(WhenTakenBack whenTakenBack);

 private:
  void make();

  std::mutex mutex_;
  std::condition_variable made_;
  Maker maker_;
  bool asked_ = false;
  bool done_ = false;
  // The pool's task, while it may be queued.
  QRunnable* task_ = nullptr;
  std::vector<std::thread> threads_;
};

}  // namespace Orvanta
