#pragma once
// The one writer of a file that only its latest state matters for: writes
// run one at a time on the queue's own worker thread, numbered by revision.
// A request older than the one waiting is answered at once without writing,
// a waiting request is replaced by a newer one (its caller told it
// succeeded, as the newer snapshot holds its changes), and a request not
// newer than the last written one writes nothing. saveAwaited() is save()
// for a caller that must know its state is on disk: its completion waits for
// the write that holds it, and gets that write's result.
//
// Thread: any; `save`'s completion runs on the worker, after the queue's lock
// is released. The worker is made with the first save (most queues write
// nothing in a session), by a thread of the global pool: a thread made while
// a library loads waits for the loader's lock, and the caller may be the GUI
// thread. Destruction finishes a running write and then the waiting one: the
// last state asked for at quit is never dropped.
#include <pthread.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/platform/threads/PoolMadeThreads.h"

namespace Orvanta {

// `Result` is default-constructible as success and tests true when it is one
// (std::expected<void, E>).
template <typename WriteResult>
class LatestWriteQueue {
 public:
  using Result = WriteResult;
  using Write = std::function<Result()>;
  using Completion = std::function<void(Result)>;

  // `threadName`: at most 15 characters, as the kernel keeps it.
  explicit LatestWriteQueue(std::string threadName) : threadName_(std::move(threadName)) {}
  ~LatestWriteQueue() {
    {
      std::lock_guard guard(lock_);
      stopping_ = true;
    }
    wake_.notify_all();
    // Not begun yet (the pool busy, or this the pool's thread): made here,
    // for the save still waiting.
    worker_.stop(PoolMadeThreads::WhenTakenBack::makeHere);
  }
  LatestWriteQueue(const LatestWriteQueue&) = delete;
  LatestWriteQueue& operator=(const LatestWriteQueue&) = delete;

  // 1, 2, 3 … in call order.
  int nextRevision() {
    std::lock_guard guard(lock_);
    return ++issued_;
  }

  void save(int revision, Write write, Completion completion) {
    enqueue(revision, std::move(write), std::move(completion), false);
  }
  void saveAwaited(int revision, Write write, Completion completion) {
    enqueue(revision, std::move(write), std::move(completion), true);
  }

  // Waits for a running write, then writes on the caller's thread unless a
  // newer revision was already written.
  Result saveNow(int revision, const Write& write) { return writeIfNewer(revision, write); }

 private:
  struct Pending {
    int revision = 0;
    Write write;
    Completion completion;
    bool awaited = false;
    // Completions of awaited requests this one replaced.
    std::vector<Completion> followers;
  };

  void enqueue(int revision, Write write, Completion completion, bool awaited) {
    Completion answerNow;
    bool askWorker = false;
    {
      std::lock_guard guard(lock_);
      if (pending_ && revision < pending_->revision) {
        if (awaited) {
          pending_->followers.push_back(std::move(completion));
        } else {
          answerNow = std::move(completion);
        }
      } else {
        Pending next{revision, std::move(write), std::move(completion), awaited, {}};
        if (pending_) {
          next.followers = std::move(pending_->followers);
          if (pending_->awaited) {
            next.followers.push_back(std::move(pending_->completion));
          } else {
            answerNow = std::move(pending_->completion);
          }
        }
        pending_ = std::move(next);
      }
      askWorker = !std::exchange(workerAsked_, true);
    }
    if (askWorker) {
      worker_.start([this] {
        std::vector<std::thread> made;
        made.emplace_back([this] { run(); });
        return made;
      });
    }
    wake_.notify_one();
    if (answerNow) answerNow({});
  }

  void run() {
    pthread_setname_np(pthread_self(), threadName_.c_str());
    for (;;) {
      Pending request;
      {
        std::unique_lock guard(lock_);
        wake_.wait(guard, [this] { return stopping_ || pending_.has_value(); });
        if (!pending_) return;
        request = std::move(*pending_);
        pending_.reset();
      }
      const Result result = writeIfNewer(request.revision, request.write);
      for (const auto& follower : request.followers) follower(result);
      request.completion(result);
    }
  }

  Result writeIfNewer(int revision, const Write& write) {
    std::lock_guard guard(writeLock_);
    if (saved_ >= revision) return {};
    auto result = write();
    if (result) saved_ = revision;
    return result;
  }

  std::string threadName_;
  std::mutex lock_;
  std::condition_variable wake_;
  int issued_ = 0;
  std::optional<Pending> pending_;
  bool stopping_ = false;
  bool workerAsked_ = false;
  // Held for every write, so writes never overlap and `saved_` needs no more.
  std::mutex writeLock_;
  int saved_ = 0;
  PoolMadeThreads worker_;
};

}  // namespace Orvanta
