#include "app/platform/threads/ParallelBands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Orvanta::ParallelBandsDetail {

namespace {

struct Job {
  std::size_t count;
  BandCall call;
  const void* band;
  std::atomic<std::size_t> next{0};
  std::size_t finished = 0;  // under the pool's mutex
};

class BandPool {
 public:
  BandPool() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned helpers = std::min(cores, 8u) - 1;
    helpers_.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) helpers_.emplace_back([this] { serve(); });
  }
  void run(std::size_t count, BandCall call, const void* band) {
    auto job = std::make_shared<Job>(count, call, band);
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(job);
    }
    wake_.notify_all();
    std::size_t done = work(*job);
    std::unique_lock lock(mutex_);
    job->finished += done;
    std::erase(jobs_, job);
    // Helpers may still be inside bands they took before the queue lost the job.
    finished_.wait(lock, [&] { return job->finished == job->count; });
  }

 private:
  // Takes bands of `job` until none is left; answers how many it ran.
  static std::size_t work(Job& job) {
    std::size_t done = 0;
    for (std::size_t index = job.next.fetch_add(1); index < job.count; index = job.next.fetch_add(1)) {
      job.call(job.band, index);
      ++done;
    }
    return done;
  }

  [[noreturn]] void serve() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return hasOpenJob(); });
      std::shared_ptr<Job> job;
      for (const auto& queued : jobs_) {
        if (queued->next.load() < queued->count) {
          job = queued;
          break;
        }
      }
      if (!job) continue;
      lock.unlock();
      const std::size_t done = work(*job);
      lock.lock();
      job->finished += done;
      if (done > 0 && job->finished == job->count) finished_.notify_all();
    }
  }

  bool hasOpenJob() const {
    return std::any_of(jobs_.begin(), jobs_.end(), [](const auto& job) { return job->next.load() < job->count; });
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<std::shared_ptr<Job>> jobs_;
  std::vector<std::thread> helpers_;
};

}  // namespace

void run(std::size_t count, BandCall call, const void* band) {
  // Never destroyed: a worker still drawing while the process exits must not
  // find its helpers gone; they sleep until the process ends.
  static BandPool* const pool = new BandPool;
  pool->run(count, call, band);
}

}  // namespace Orvanta::ParallelBandsDetail
