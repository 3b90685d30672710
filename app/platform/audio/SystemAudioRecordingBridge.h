#pragma once
// Where system audio reaches a running recording: the capture delivers every
// chunk here, and the recorder installs the consumer that takes them while a
// recording wants system audio. A generation stamp keeps a delivery that
// raced with a change of consumer away from the newer one.
//
// Owner: the system-audio capture service, for the whole run.
// Thread: deliver() on the one capture thread, where it neither locks nor
// allocates; the rest on the main thread. A replaced consumer is freed on
// the main thread once no delivery can still be running it.
// Failures: none.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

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
  SystemAudioRecordingBridge(const SystemAudioRecordingBridge&) = delete;
  SystemAudioRecordingBridge& operator=(const SystemAudioRecordingBridge&) = delete;

  void setConsumer(Consumer consumer);
  void clearConsumer();
  void deliver(const RecorderPCMChunk& chunk);
  // The largest linear peak delivered since the last call; resets it to 0.
  double takePendingPeak();

 private:
  struct Installed {
    Consumer consumer;
    std::uint32_t generation = 0;
  };

  void install(std::unique_ptr<const Installed> next);

  std::function<void()> betweenLooks_;
  std::atomic<const Installed*> installed_{nullptr};
  // The installed consumer's generation (high half) and the largest peak
  // since the last take (low half, a float's bits): one word, so a delivery
  // adds its peak only while its own consumer is still the one installed.
  std::atomic<std::uint64_t> peak_{0};
  // Deliveries begun and ended: a replaced consumer may go once as many have
  // ended as had begun when it was replaced.
  std::atomic<std::uint64_t> entered_{0};
  std::atomic<std::uint64_t> left_{0};

  // Main thread only.
  std::uint32_t generation_ = 0;
  std::unique_ptr<const Installed> current_;
  std::vector<std::pair<std::uint64_t, std::unique_ptr<const Installed>>> retired_;
};

}  // namespace Orvanta
