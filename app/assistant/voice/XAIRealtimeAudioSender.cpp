#include "app/assistant/voice/XAIRealtimeAudioSender.h"

#include <QPointer>

#include <optional>

namespace Orvanta {

void XAIRealtimeAudioSender::Queue::push(QByteArray chunk) {
  if (chunk.isEmpty()) return;
  std::lock_guard guard(lock_);
  if (!owner_) return;
  chunks_.push_back(std::move(chunk));
  while (chunks_.size() > bufferedChunks) chunks_.pop_front();
  if (wakePosted_) return;
  wakePosted_ = true;
  // The owner cannot go while the lock is held: finish() takes it first.
  QMetaObject::invokeMethod(owner_, [owner = owner_] { owner->wake(); }, Qt::QueuedConnection);
}

XAIRealtimeAudioSender::XAIRealtimeAudioSender(Send send, QObject* parent) : QObject(parent), send_(std::move(send)) {
  queue_->owner_ = this;
}

XAIRealtimeAudioSender::~XAIRealtimeAudioSender() { finish(); }

void XAIRealtimeAudioSender::finish() {
  finished_ = true;
  std::lock_guard guard(queue_->lock_);
  queue_->owner_ = nullptr;
  queue_->chunks_.clear();
}

void XAIRealtimeAudioSender::wake() {
  {
    std::lock_guard guard(queue_->lock_);
    queue_->wakePosted_ = false;
  }
  if (pumping_ || finished_) return;
  pumping_ = true;
  [[maybe_unused]] auto pumping = pump(QPointer<XAIRealtimeAudioSender>(this));
}

QCoro::Task<void> XAIRealtimeAudioSender::pump(QPointer<XAIRealtimeAudioSender> self) {
  while (self && !self->finished_) {
    std::optional<QByteArray> chunk;
    {
      std::lock_guard guard(self->queue_->lock_);
      if (!self->queue_->chunks_.empty()) {
        chunk = std::move(self->queue_->chunks_.front());
        self->queue_->chunks_.pop_front();
      }
    }
    if (!chunk) break;
    Send send = self->send_;
    auto sending = send(std::move(*chunk));
    co_await std::move(sending);
  }
  if (self) self->pumping_ = false;
}

}  // namespace Orvanta
