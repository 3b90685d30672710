#pragma once
// Where system audio reaches a running recording: the capture delivers every
// chunk here, and the recorder installs the consumer that takes them while a
// recording wants system audio. A generation stamp keeps a delivery that
// raced with a change of consumer away from the newer one.
//
// Owner: the system-audio capture service, for the whole run.
// Thread: deliver() on the capture thread; the rest on the main thread. The
// consumer runs on the capture thread, never under the bridge's lock; with
// no consumer a delivery takes no lock.
// Failures: none.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "app/platform/audio/RecorderPCMChunk.h"

namespace Orvanta {

class SystemAudioRecordingBridge {
 public:
  using Consumer = std::function<void(const RecorderPCMChunk&)>;

  SystemAudioRecordingBridge() = default;
  // `betweenLooks` runs in every delivery between its two looks at the
  // consumer, where a change of consumer races with it; tests change the
  // consumer there.
  explicit SystemAudioRecordingBridge(std::function<void()> betweenLooks) : betweenLooks_(std::move(betweenLooks)) {}

  void setConsumer(Consumer consumer);
  void clearConsumer();
  void deliver(const RecorderPCMChunk& chunk);
  // The largest linear peak delivered since the last call; resets it to 0.
  double takePendingPeak();

 private:
  std::function<void()> betweenLooks_;
  // Whether a consumer is installed: while none is, a delivery ends without
  // the lock, so the capture thread locks only while a recording takes it.
  std::atomic<bool> consumed_{false};
  std::mutex lock_;
  // Shared so that a delivery can call it outside the lock while a change
  // replaces it.
  std::shared_ptr<const Consumer> consumer_;
  double pendingPeak_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace Orvanta
