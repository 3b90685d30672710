#pragma once
// Hands microphone chunks from the capture's thread to the realtime
// connection without ever waiting: a queue that keeps the newest 8 chunks
// when sending falls behind, emptied one chunk at a time on the main thread,
// each send awaited before the next starts.
// Owner: the voice model, one per connected session. Thread: send() from
// any thread (the capture's); everything else on the main thread. After
// finish() (or destruction) nothing waiting or offered later is sent.
// Failures: none of its own; a send's failure is the connection's.
#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace Orvanta {

class XAIRealtimeAudioSender : public QObject {
 public:
  static constexpr std::size_t bufferedChunks = 8;
  using Send = std::function<QCoro::Task<void>(QByteArray chunk)>;

  // The thread-safe half the capture keeps: it outlives the sender.
  class Queue {
   public:
    // Empty chunks are ignored; a full queue drops its oldest chunk.
    void push(QByteArray chunk);

   private:
    friend class XAIRealtimeAudioSender;
    std::mutex lock_;
    std::deque<QByteArray> chunks_;
    XAIRealtimeAudioSender* owner_ = nullptr;
    bool wakePosted_ = false;
  };

  explicit XAIRealtimeAudioSender(Send send, QObject* parent = nullptr);
  ~XAIRealtimeAudioSender() override;

  void send(QByteArray chunk) { queue_->push(std::move(chunk)); }
  std::shared_ptr<Queue> queue() const { return queue_; }
  void finish();

 private:
  void wake();
  static QCoro::Task<void> pump(QPointer<XAIRealtimeAudioSender> self);

  Send send_;
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
  bool pumping_ = false;
  bool finished_ = false;
};

}  // namespace Orvanta
