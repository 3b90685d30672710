/*
 * Lets a test drive recorder sources by hand and see what was started. Each input capture writes
 * its starts and running count to a ledger shared with the test, which calls the stored handlers
 * itself. The system-audio fake moves to a preset state when started, optionally after a gate
 * opens, and exposes its bridge by pointer, so it must outlive users of that pointer.
 */
#pragma once
// Stand-ins for the recorder's sources: input captures whose chunks and
// meter blocks the test delivers, and a system-audio service whose start
// ends as the test says, with a real recording bridge.
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

#include "app/interfaces/audio/SystemAudioCaptureControlling.h"
#include "app/audio/recorder/AudioRecorderService.h"
#include "app/platform/audio/SystemAudioRecordingBridge.h"
#include "app/support/Gate.h"
#include "app/support/ManualClock.h"

namespace OrvantaTest {

struct FakeInputCaptureLedger {
  struct Started {
    std::optional<Orvanta::AudioInputDevice> device;
    bool voiceProcessing = false;
    Orvanta::RecorderInputCapturing::ChunkHandler onChunk;
    Orvanta::RecorderInputCapturing::LevelHandler onLevels;
  };
  // Entries stay after a stop, so their handlers can still be called then.
  std::vector<Started> starts;
  int running = 0;
  // False makes isRunning() report a dead capture while `running` still counts it until stop().
  bool runs = true;
  std::optional<QString> refusal;
};

class FakeInputCapture final : public Orvanta::RecorderInputCapturing {
 public:
  explicit FakeInputCapture(std::shared_ptr<FakeInputCaptureLedger> ledger) : ledger_(std::move(ledger)) {}
  ~FakeInputCapture() override { stop(); }
  std::expected<void, QString> start(const std::optional<Orvanta::AudioInputDevice>& device, bool voiceProcessing,
                                     ChunkHandler onChunk, LevelHandler onLevels) override {
    // A restart gives up its old count first, so `running` never counts one capture twice; a
    // refused restart leaves it stopped.
    stop();
    if (ledger_->refusal) return std::unexpected(*ledger_->refusal);
    ledger_->starts.push_back({device, voiceProcessing, std::move(onChunk), std::move(onLevels)});
    ++ledger_->running;
    running_ = true;
    return {};
  }
  void stop() override {
    // The exchange makes repeated stops harmless: an explicit stop followed by the destructor
    // lowers the count once.
    if (std::exchange(running_, false)) --ledger_->running;
  }
  bool isRunning() const override { return running_ && ledger_->runs; }

 private:
  std::shared_ptr<FakeInputCaptureLedger> ledger_;
  bool running_ = false;
};

class FakeSystemAudio final : public Orvanta::SystemAudioCaptureControlling {
 public:
  using Phase = Orvanta::SystemAudioVisualizerState::Phase;
  Orvanta::SystemAudioVisualizerState outcome{Phase::capturing, {}};
  Orvanta::SystemAudioVisualizerState current;
  Orvanta::SystemAudioRecordingBridge bridge;
  // Set, a start waits for it to open.
  std::optional<Gate> hold;

  Orvanta::SystemAudioVisualizerState state() const override { return current; }
  // The callback is dropped, so changes to `current` notify nobody and must be read through
  // state().
  void setStateDidChange(std::function<void()>) override {}
  bool wasUserInitiated() const override { return initiated_; }
  void setWasUserInitiated(bool initiated) override { initiated_ = initiated; }
  QCoro::Task<void> start() override {
    if (hold) co_await *hold;
    // Read after the wait, so a test can still change `outcome` while the start is held.
    current = outcome;
    co_return;
  }
  QCoro::Task<void> resumeIfAllowed() override { co_return; }
  QCoro::Task<void> stop() override {
    current = {};
    co_return;
  }
  void setNowPlayingAvailabilityDidChange(std::function<void()>) override {}
  Orvanta::SystemAudioRecordingBridge* recordingBridge() override { return &bridge; }

 private:
  bool initiated_ = false;
};

}  // namespace OrvantaTest
