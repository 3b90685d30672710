#pragma once
// The renderer on the sound layer: an engine whose process() runs the
// renderer's block after draining two command queues, one per producer
// thread (the main thread's commands and the MIDI reader's messages), and
// publishes the block's readout for the main thread.
//
// Owner: the synthesizer service; the output stream or an offline driver
// runs it. Thread: post(), collect() and readout() on the main thread;
// receiveLive() on the MIDI reader thread; process() on the render thread.
// The render thread owns the renderer: it never locks, allocates or frees,
// and objects it is done with come back to be freed in collect().
// Failures: a full queue keeps main-thread commands waiting for the next
// post() or collect(), a newer sound or input state replacing
// one that waits; a live message that finds its queue full is dropped and
// counted.
#include <atomic>
#include <deque>
#include <memory>

#include "app/platform/audio/AudioCommandQueue.h"
#include "app/platform/audio/AudioEngine.h"
#include "app/platform/audio/AudioLatestValue.h"
#include "app/synth/engine/SynthDSPRenderer.h"

namespace Orvanta {

struct SynthRendererCommand {
  enum class Kind {
    message,
    install,
    acceptsInput,
    stopPerformance,
    releaseStudioVoices,
    trimIdleEffectMemory,
    startPerformance,
    cancelPerformance
  };
  Kind kind = Kind::message;
  SynthMIDIMessage message;
  // Owned by the command until the renderer takes it.
  SynthRenderObject* object = nullptr;
  bool flag = false;
  QUuid id;

  static SynthRendererCommand note(const SynthMIDIMessage& message);
  static SynthRendererCommand install(std::unique_ptr<SynthRenderObject> object);
  static SynthRendererCommand acceptsInput(bool accepts, std::unique_ptr<SynthDelayLines> lines);
  static SynthRendererCommand simple(Kind kind);
  static SynthRendererCommand trimIdleEffectMemory(std::unique_ptr<SynthEffectMemory> memory);
  static SynthRendererCommand startPerformance(std::unique_ptr<SynthPerformanceInstall> performance);
  static SynthRendererCommand cancelPerformance(const QUuid& id);
};

class SynthRenderEngine final : public AudioEngine {
 public:
  static constexpr int sampleRate = 48'000;
  static constexpr std::size_t mainQueueCapacity = 256;
  static constexpr std::size_t liveQueueCapacity = 512;
  // Objects in flight between the threads, at most.
  static constexpr std::size_t objectCapacity = 64;

  SynthRenderEngine();
  ~SynthRenderEngine() override;

  // Main thread.
  void post(SynthRendererCommand command);
  // Frees what the render thread handed back and retries waiting commands.
  void collect();
  // The newest published block's readout.
  const SynthRendererReadout& readout() const;
  std::size_t waitingCommands() const { return waiting_.size(); }
  // Whether the newest readout comes after every command posted.
  bool readoutIsCurrent() const { return waiting_.empty() && readout().commandsRun == pushed_; }

  // MIDI reader thread.
  bool receiveLive(const SynthMIDIMessage& message);
  long droppedLiveMessages() const { return droppedLive_.load(std::memory_order_relaxed); }

  AudioLayout layout() const override { return AudioLayout::planar; }
  std::size_t process(const AudioBlock& block) noexcept override;

  // Runs the waiting main-queue commands and publishes the studio's state
  // on the calling thread: only while no stream runs the engine (nothing
  // renders, yet studio edits and snapshots must land).
  void applyWhileStopped();

  // For offline renders that drive the engine and inspect the renderer
  // between blocks (never while a stream runs it).
  SynthDSPRenderer& renderer() { return renderer_; }

 private:
  void run(SynthRendererCommand& command) noexcept;
  void handBack() noexcept;
  bool pushNow(SynthRendererCommand& command);
  void publish() noexcept;

  SynthDSPRenderer renderer_;
  AudioCommandQueue<SynthRendererCommand> mainQueue_{mainQueueCapacity};
  AudioCommandQueue<SynthMIDIMessage> liveQueue_{liveQueueCapacity};
  AudioCommandQueue<SynthRenderObject*> retiredQueue_{objectCapacity};
  std::atomic<long> droppedLive_{0};

  // Main thread only. The renderer's own first sound counts as one.
  std::deque<SynthRendererCommand> waiting_;
  std::size_t outstanding_ = 1;
  std::uint64_t pushed_ = 0;
  // The render thread's (the caller's in applyWhileStopped).
  std::uint64_t ran_ = 0;

  // Written by the render thread each block, read by the main thread.
  mutable AudioLatestValue<SynthRendererReadout> readouts_;
};

}  // namespace Orvanta
