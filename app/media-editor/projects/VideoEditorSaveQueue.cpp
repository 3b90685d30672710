/*
 * Runs saves one at a time and keeps only the newest waiting one. A save waits in pending_ for the
 * worker, while saveNow writes on the caller's thread; both go through writeIfNewer, so an older
 * revision cannot overwrite a newer one already saved. lock_ guards the waiting request,
 * writeLock_ the writing.
 */
#include "app/media-editor/projects/VideoEditorSaveQueue.h"

#include <pthread.h>

namespace Orvanta {

VideoEditorSaveQueue::VideoEditorSaveQueue() : worker_([this] { run(); }) {}

// A waiting save is dropped without its completion being called; a write already running is
// finished first, because join waits for it.
VideoEditorSaveQueue::~VideoEditorSaveQueue() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    pending_.reset();
  }
  wake_.notify_all();
  worker_.join();
}

int VideoEditorSaveQueue::nextRevision() {
  std::lock_guard guard(lock_);
  return ++issued_;
}

void VideoEditorSaveQueue::save(int revision, Write write, Completion completion) {
  std::optional<Pending> replaced;
  {
    std::unique_lock guard(lock_);
    if (pending_ && revision < pending_->revision) {
      guard.unlock();
      // Called without the lock, so a completion may use the queue again. A superseded save
      // reports success.
      completion({});
      return;
    }
    replaced = std::exchange(pending_, Pending{revision, std::move(write), std::move(completion)});
  }
  wake_.notify_one();
  if (replaced) replaced->completion({});
}

VideoEditorSaveQueue::Result VideoEditorSaveQueue::saveNow(int revision, const Write& write) {
  return writeIfNewer(revision, write);
}

VideoEditorSaveQueue::Result VideoEditorSaveQueue::writeIfNewer(int revision, const Write& write) {
  std::lock_guard guard(writeLock_);
  if (saved_ >= revision) return {};
  auto result = write();
  // Advances only on success, so a failed revision can be tried again.
  if (result) saved_ = revision;
  return result;
}

void VideoEditorSaveQueue::run() {
  pthread_setname_np(pthread_self(), "editor.save");
  for (;;) {
    Pending request;
    {
      std::unique_lock guard(lock_);
      wake_.wait(guard, [this] { return stopping_ || pending_.has_value(); });
      if (stopping_) return;
      request = std::move(*pending_);
      // A moved-from optional still holds a value; without the reset the worker would run the
      // emptied request again.
      pending_.reset();
    }
    request.completion(writeIfNewer(request.revision, request.write));
  }
}

}  // namespace Orvanta
