/*
 * Passes records from the caller to the store through a shared outbox. save puts a record in the
 * outbox and queues a drain, flush drains at once, and drain takes the whole batch and puts back
 * what it could not write.
 */
#include "app/assistant/workspace/AIConversationWriter.h"

#include <QMetaObject>

namespace Orvanta {

AIConversationWriter::AIConversationWriter(AIConversationStore store, Failure failed)
    : store_(std::move(store)), failed_(std::move(failed)) {}

void AIConversationWriter::save(AIConversationRecord record) {
  {
    std::lock_guard guard(outbox_->lock);
    outbox_->waiting.insert_or_assign(record.id, std::move(record));
  }
  // The write captures copies of the store and the outbox pointer rather than this. Only the
  // failure report uses this, and it is posted through replies_.
  queue_.save(
      queue_.nextRevision(), [store = store_, outbox = outbox_] { return drain(store, *outbox); },
      [this](AIConversationStoreResult<void> result) {
        if (result) return;
        QMetaObject::invokeMethod(
            &replies_, [this, error = result.error()] { if (failed_) failed_(error); }, Qt::QueuedConnection);
      });
}

AIConversationStoreResult<void> AIConversationWriter::flush() {
  return queue_.saveNow(queue_.nextRevision(), [this] { return drain(store_, *outbox_); });
}

std::optional<AIConversationRecord> AIConversationWriter::unwritten(const QUuid& id) const {
  std::lock_guard guard(outbox_->lock);
  const auto found = outbox_->waiting.find(id);
  if (found == outbox_->waiting.end()) return std::nullopt;
  return found->second;
}

AIConversationStoreResult<void> AIConversationWriter::drain(const AIConversationStore& store, Outbox& outbox) {
  // Held for the whole batch so that drains cannot overlap; the outbox lock is held only briefly,
  // so save does not wait for disk writes.
  std::lock_guard writing(outbox.writing);
  std::map<QUuid, AIConversationRecord> records;
  {
    std::lock_guard guard(outbox.lock);
    records.swap(outbox.waiting);
  }
  for (auto next = records.begin(); next != records.end(); ++next) {
    auto saved = store.save(next->second);
    if (saved) continue;
    // What was not written waits for the next save, unless a newer record
    // of the same conversation came meanwhile.
    std::lock_guard guard(outbox.lock);
    // With A, B and C waiting and B failing, B and C go back; try_emplace keeps a newer B.
    for (auto kept = next; kept != records.end(); ++kept) outbox.waiting.try_emplace(kept->first, std::move(kept->second));
    return saved;
  }
  return {};
}

}  // namespace Orvanta
