/*
 * Supplies controllable collaborators for the visualizer service, with the state that tests steer
 * and inspect kept in shared objects outside the fakes. A test holds FakeVisualizerServices,
 * passes the result of dependencies to the service, and then works through the ledger and the
 * now-playing state. Held starts and fetches each add a gate to a vector and suspend until the
 * test opens it, which lets a test choose the order in which overlapping operations finish.
 */
#pragma once
// Stand-ins for the capture service's collaborators: a capture whose start
// waits at a gate and that counts its open streams, a now-playing client
// whose answers the test hands out, and an output volume that keeps its value.
#include <QCoro/QCoroTask>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "app/audio/visualizer/SystemAudioVisualizerService.h"
#include "app/support/Gate.h"
#include "app/support/ManualClock.h"

namespace OrvantaTest {

struct FakeCaptureLedger {
  int made = 0;
  int open = 0;
  // One gate per held start, in the order of the calls; entries are not removed, so an index keeps
  // meaning the same start.
  std::vector<Gate> gates;
  // What the next starts answer, in order; success when none is left.
  std::deque<std::expected<void, Orvanta::SystemAudioCaptureFailure>> results;
  std::optional<std::vector<double>> pendingLevels;
  std::optional<QString> endedReason;
  // Read when a start begins: clearing it lets later starts through but does not release those
  // already waiting.
  bool holdsStarts = true;
};

class FakeCaptureSession final : public Orvanta::SystemAudioCaptureSession {
 public:
  explicit FakeCaptureSession(std::shared_ptr<FakeCaptureLedger> ledger) : ledger_(std::move(ledger)) {}
  ~FakeCaptureSession() override { stop(); }

  QCoro::Task<std::expected<void, Orvanta::SystemAudioCaptureFailure>> start() override {
    if (ledger_->holdsStarts) {
      ledger_->gates.emplace_back();
      // The coroutine awaits its own copy, because a later start may grow the vector and move its
      // elements.
      auto gate = ledger_->gates.back();
      co_await gate;
    }
    // A default-constructed expected holds success. Results are taken after the gate, so with two
    // held starts the first one to get past its gate receives the front result, whichever was
    // called first.
    std::expected<void, Orvanta::SystemAudioCaptureFailure> result;
    if (!ledger_->results.empty()) {
      result = ledger_->results.front();
      ledger_->results.pop_front();
    }
    // A failed start leaves both the count and running_ alone, so a later stop has nothing to
    // undo.
    if (result) {
      ++ledger_->open;
      running_ = true;
    }
    co_return result;
  }
  void stop() override {
    // The exchange makes stop repeatable: an explicit stop followed by the destructor lowers the
    // count once.
    if (!std::exchange(running_, false)) return;
    --ledger_->open;
  }
  // Levels are handed out once; the next call gets nullopt until the test sets new ones.
  std::optional<std::vector<double>> takeLevels() override { return std::exchange(ledger_->pendingLevels, std::nullopt); }
  std::optional<QString> endedReason() override { return ledger_->endedReason; }

 private:
  std::shared_ptr<FakeCaptureLedger> ledger_;
  bool running_ = false;
};

class FakeNowPlayingClient final : public Orvanta::SystemNowPlayingClient {
 public:
  struct State {
    int fetches = 0;
    std::vector<Gate> answers;
    std::optional<Orvanta::SystemNowPlayingItem> item;
    std::vector<Orvanta::SystemNowPlayingCommand> commands;
    bool accepts = true;
    // Fetches still waiting end with no item, so that no frame is left behind.
    ~State() {
      for (auto& answer : answers) answer.open();
    }
  };
  explicit FakeNowPlayingClient(std::shared_ptr<State> state) : state_(std::move(state)) {}

  QCoro::Task<std::optional<Orvanta::SystemNowPlayingItem>> fetchNowPlaying() override {
    ++state_->fetches;
    state_->answers.emplace_back();
    auto gate = state_->answers.back();
    // A waiting fetch must not own the state, or the destructor that opens the gates could never
    // run. During that destructor lock returns null, and the fetch ends without an item. Otherwise
    // the item is read after the gate opens, so a test may set it while the fetch waits.
    std::weak_ptr<State> state = state_;
    co_await gate;
    const auto held = state.lock();
    co_return held ? held->item : std::nullopt;
  }
  bool canSendCommands() const override { return true; }
  QCoro::Task<bool> send(Orvanta::SystemNowPlayingCommand command) override {
    // The command is recorded even when accepts is false and the send is reported as refused.
    state_->commands.push_back(command);
    co_return state_->accepts;
  }

 private:
  std::shared_ptr<State> state_;
};

class FakeOutputVolume final : public Orvanta::SystemOutputVolumeControlling {
 public:
  std::optional<Orvanta::SystemOutputVolumeReading> readVolume() override { return reading; }
  bool setVolume(double volume) override {
    reading.volume = volume;
    return true;
  }
  Orvanta::SystemOutputVolumeReading reading{0.5, true};
};

struct FakeVisualizerServices {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<FakeCaptureLedger> capture = std::make_shared<FakeCaptureLedger>();
  std::shared_ptr<FakeNowPlayingClient::State> nowPlaying = std::make_shared<FakeNowPlayingClient::State>();

  Orvanta::SystemAudioVisualizerService::Dependencies dependencies() const {
    Orvanta::SystemAudioVisualizerService::Dependencies made;
    // Each call builds new clients and a new volume, but they share this struct's clock, ledger
    // and now-playing state. The factory captures its own pointer to the ledger, so it does not
    // depend on this struct staying alive.
    made.makeCapture = [ledger = capture](Orvanta::SystemAudioRecordingBridge&) {
      ++ledger->made;
      return std::make_shared<FakeCaptureSession>(ledger);
    };
    made.nowPlayingClient = std::make_unique<FakeNowPlayingClient>(nowPlaying);
    made.outputVolumeClient = std::make_unique<FakeOutputVolume>();
    made.clock = clock;
    return made;
  }
};

}  // namespace OrvantaTest
