#pragma once
// The one writer of the conversation files for a chat session: saves are
// queued to its own "chat.save" thread, so no encode or fsync runs on the
// caller's. The queue holds the latest record of each conversation; a write
// takes every record waiting, so a save replaced by a newer one loses
// nothing. A failed record stays queued for the next save.
//
// Thread: made, used and destroyed on one thread with an event loop;
// `failed` runs there, queued. Destruction finishes the running write and
// then the waiting one.
#include <QObject>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "app/assistant/workspace/AIConversationStore.h"
#include "app/platform/threads/ExclusiveWrites.h"
#include "app/platform/threads/LatestWriteQueue.h"

namespace Orvanta {

class AIConversationWriter {
  using Outbox = WriteOutbox<std::map<QUuid, AIConversationRecord>>;

 public:
  using Failure = std::function<void(const AIConversationStoreError&)>;

  AIConversationWriter(AIConversationStore store, Failure failed);
  AIConversationWriter(const AIConversationWriter&) = delete;
  AIConversationWriter& operator=(const AIConversationWriter&) = delete;

  void save(AIConversationRecord record);
  // Every waiting record written on the caller's thread, after the running
  // write: for the few callers that read the files right after.
  AIConversationStoreResult<void> flush();
  // flush() for another thread: usable after the writer is gone.
  std::function<AIConversationStoreResult<void>()> flusher() const {
    return [store = store_, outbox = outbox_] { return drain(store, *outbox); };
  }
  // The record queued for `id` and not written yet.
  std::optional<AIConversationRecord> unwritten(const QUuid& id) const;

  // Work on another thread that no write may overlap or follow with an older
  // record (erasing the folder). Usable after the writer is gone.
  using Exclusive = ExclusiveWrites<Outbox>;
  Exclusive exclusive() const { return Exclusive(outbox_); }

 private:
  static AIConversationStoreResult<void> drain(const AIConversationStore& store, Outbox& outbox);

  AIConversationStore store_;
  std::shared_ptr<Outbox> outbox_ = std::make_shared<Outbox>();
  Failure failed_;
  // Before the queue: it outlives the worker's last posted failure.
  QObject replies_;
  LatestWriteQueue<AIConversationStoreResult<void>> queue_{"chat.save"};
};

}  // namespace Orvanta
