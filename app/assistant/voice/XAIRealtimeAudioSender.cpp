#include "app/assistant/voice/XAIRealtimeAudioSender.h"

#include <algorithm>
#include <cstring>

namespace Orvanta {

void XAIRealtimeAudioSender::Queue::push(std::span<const std::byte> chunk) {
  if (chunk.empty() || !open_.load(std::memory_order_acquire)) return;
  while (!chunk.empty()) {
    const std::size_t size = std::min(chunk.size(), slotBytes);
    pushPiece(chunk.first(size));
    chunk = chunk.subspan(size);
  }
  wake_.store(true, std::memory_order_release);
}

void XAIRealtimeAudioSender::Queue::pushPiece(std::span<const std::byte> piece) {
  const std::uint64_t head = head_.load(std::memory_order_relaxed);
  // Room for this one among the newest 8: the oldest waiting goes. A chunk
  // the main thread has taken is no longer among them.
  for (std::uint64_t tail = tail_.load(); head - tail >= bufferedChunks; tail = tail_.load()) {
    tail_.compare_exchange_weak(tail, tail + 1);
  }
  // Only a main thread held up for more chunks than the slots hold can still
  // be copying this slot out: the newcomer goes rather than the copy tear.
  const std::uint64_t copying = copying_.load();
  if (copying != 0 && (copying - 1) % slotCount == head % slotCount) return;
  Slot& slot = slots_[head % slotCount];
  std::memcpy(slot.bytes.data(), piece.data(), piece.size());
  slot.size = piece.size();
  head_.store(head + 1, std::memory_order_release);
}

std::optional<QByteArray> XAIRealtimeAudioSender::Queue::take() {
  for (;;) {
    std::uint64_t tail = tail_.load();
    if (tail == head_.load(std::memory_order_acquire)) return std::nullopt;
    // Said before the claim, so that the capture never writes the slot
    // while it is copied.
    copying_.store(tail + 1);
    if (tail_.compare_exchange_strong(tail, tail + 1)) {
      const Slot& slot = slots_[tail % slotCount];
      QByteArray chunk(reinterpret_cast<const char*>(slot.bytes.data()), static_cast<qsizetype>(slot.size));
      copying_.store(0, std::memory_order_release);
      return chunk;
    }
    // The capture dropped it meanwhile.
    copying_.store(0, std::memory_order_release);
  }
}

XAIRealtimeAudioSender::XAIRealtimeAudioSender(Send send, QObject* parent) : QObject(parent), send_(std::move(send)) {
  poll_.setInterval(pollInterval);
  connect(&poll_, &QTimer::timeout, this, [this] {
    if (queue_->wake_.exchange(false, std::memory_order_acquire)) wake();
  });
  poll_.start();
}

XAIRealtimeAudioSender::~XAIRealtimeAudioSender() { finish(); }

void XAIRealtimeAudioSender::finish() {
  finished_ = true;
  poll_.stop();
  queue_->open_.store(false, std::memory_order_release);
}

void XAIRealtimeAudioSender::wake() {
  if (pumping_ || finished_) return;
  pumping_ = true;
  [[maybe_unused]] auto pumping = pump(QPointer<XAIRealtimeAudioSender>(this));
}

QCoro::Task<void> XAIRealtimeAudioSender::pump(QPointer<XAIRealtimeAudioSender> self) {
  while (self && !self->finished_) {
    std::optional<QByteArray> chunk = self->queue_->take();
    if (!chunk) break;
    Send send = self->send_;
    auto sending = send(std::move(*chunk));
    co_await std::move(sending);
  }
  if (self) self->pumping_ = false;
}

}  // namespace Orvanta
