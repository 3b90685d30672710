#pragma once
// Hands microphone chunks from the capture's thread to the realtime
// connection without ever waiting: slots made with the sender keep the
// newest 8 waiting chunks when sending falls behind; the main thread polls
// a wake flag, copies one chunk out at a time and awaits each send before
// the next starts.
// Owner: the voice model, one per connected session. Thread: the queue's
// push() from one thread (the capture's), taking no lock and allocating
// nothing; everything else on the main thread. After finish() (or
// destruction) nothing waiting or offered later is sent.
// Failures: none of its own; a send's failure is the connection's.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace Orvanta {

class XAIRealtimeAudioSender : public QObject {
 public:
  static constexpr std::size_t bufferedChunks = 8;
  // Larger than any chunk the capture makes (about 33 ms at 24 kHz); a
  // longer one is sent in pieces of this size.
  static constexpr std::size_t slotBytes = 4'096;
  static constexpr std::chrono::milliseconds pollInterval{10};
  using Send = std::function<QCoro::Task<void>(QByteArray chunk)>;

  // The half the capture keeps: it outlives the sender.
  class Queue {
   public:
    // Empty chunks are ignored; with 8 waiting the oldest of them goes.
    void push(std::span<const std::byte> chunk);

   private:
    friend class XAIRealtimeAudioSender;
    struct Slot {
      std::array<std::byte, slotBytes> bytes;
      std::size_t size = 0;
    };
    // Main thread: the oldest waiting chunk, copied out.
    std::optional<QByteArray> take();
    void pushPiece(std::span<const std::byte> piece);

    // The waiting chunks are numbers tail_ to head_ - 1, chunk n in slot
    // n % slotCount. Besides the 8 waiting, one slot may be in the main
    // thread's copy and one in the capture's write.
    static constexpr std::size_t slotCount = bufferedChunks + 2;
    std::array<Slot, slotCount> slots_;
    std::atomic<std::uint64_t> head_{0};
    std::atomic<std::uint64_t> tail_{0};
    // One past the number of the chunk being copied out; 0 for none.
    std::atomic<std::uint64_t> copying_{0};
    std::atomic<bool> open_{true};
    std::atomic<bool> wake_{false};
  };

  explicit XAIRealtimeAudioSender(Send send, QObject* parent = nullptr);
  ~XAIRealtimeAudioSender() override;

  void send(const QByteArray& chunk) {
    queue_->push(std::as_bytes(std::span(chunk.constData(), static_cast<std::size_t>(chunk.size()))));
  }
  std::shared_ptr<Queue> queue() const { return queue_; }
  void finish();

 private:
  void wake();
  static QCoro::Task<void> pump(QPointer<XAIRealtimeAudioSender> self);

  Send send_;
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
  QTimer poll_;
  bool pumping_ = false;
  bool finished_ = false;
};

}  // namespace Orvanta
