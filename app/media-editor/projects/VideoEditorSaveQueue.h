#pragma once
// The one writer of a project store: writes run one at a time on its own
// worker thread, numbered by revision. A request older than the one waiting
// is answered at once without writing, a waiting request is replaced by a
// newer one (its caller told it succeeded, as the newer snapshot holds its
// changes), and a request not newer than the last written one writes nothing.
//
// Owner: the project store, shared by every copy of it.
// Thread: any; `save`'s completion runs on the worker, after the queue's lock
// is released. Destruction finishes a running write and drops a waiting one.
#include <condition_variable>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "app/media-editor/projects/VideoEditorProjectArchive.h"

namespace Orvanta {

class VideoEditorSaveQueue {
 public:
  using Result = std::expected<void, VideoEditorArchiveError>;
  using Write = std::function<Result()>;
  using Completion = std::function<void(Result)>;

  VideoEditorSaveQueue();
  ~VideoEditorSaveQueue();
  VideoEditorSaveQueue(const VideoEditorSaveQueue&) = delete;
  VideoEditorSaveQueue& operator=(const VideoEditorSaveQueue&) = delete;

  // 1, 2, 3 … in call order.
  int nextRevision();
  void save(int revision, Write write, Completion completion);
  // Waits for a running write, then writes on the caller's thread unless a
  // newer revision was already written.
  Result saveNow(int revision, const Write& write);

 private:
  struct Pending {
    int revision = 0;
    Write write;
    Completion completion;
  };
  void run();
  Result writeIfNewer(int revision, const Write& write);

  std::mutex lock_;
  std::condition_variable wake_;
  int issued_ = 0;
  std::optional<Pending> pending_;
  bool stopping_ = false;
  // Held for every write, so writes never overlap and `saved_` needs no more.
  std::mutex writeLock_;
  int saved_ = 0;
  std::thread worker_;
};

}  // namespace Orvanta
