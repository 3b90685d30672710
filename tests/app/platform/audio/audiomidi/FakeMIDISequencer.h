/*
 * Splits the fake between a state object the test keeps and a backend the input owns, joined by a
 * shared_ptr. Creating the client and the port stores the input's callbacks in the state, and the
 * test then fires them on its own thread. The state outlives the backend, so a test can still read
 * it after the input is gone.
 */
#pragma once
// A sequencer in memory for ModuleMIDIInput: the sources a test lists, the
// subscriptions the input asks for, and the notices and messages a test
// sends as the real reader thread would.
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/platform/audio/MIDISequencerBackend.h"

namespace OrvantaTest {

struct FakeMIDISequencerState {
  bool clientFails = false;
  bool portFails = false;
  std::set<std::uint32_t> refusedEndpoints;
  std::vector<Orvanta::MIDISourceEndpoint> sources;

  QString clientName;
  QString portName;
  std::vector<std::uint32_t> connectCalls;
  std::vector<std::uint32_t> disconnectCalls;
  std::set<std::uint32_t> subscribed;
  bool closed = false;

  Orvanta::MIDISequencerBackend::Notification notification;
  Orvanta::MIDISequencerBackend::Receive receive;

  // Does nothing until createClient has succeeded, nor once the backend is destroyed.
  void notify() const {
    if (notification && !closed) notification();
  }
  void deliver(const Orvanta::MIDIChannelBytes& message) const {
    if (receive && !closed) receive(message);
  }
  void addSource(std::uint32_t endpoint, std::optional<QString> name) {
    sources.push_back({endpoint, std::move(name)});
  }
  // Drops the subscription without adding to disconnectCalls, so entries there come only from the
  // input's own calls. The input hears of the removal only when the test calls notify().
  void removeSource(std::uint32_t endpoint) {
    std::erase_if(sources, [&](const Orvanta::MIDISourceEndpoint& source) { return source.endpoint == endpoint; });
    subscribed.erase(endpoint);
  }
};

class FakeMIDISequencer final : public Orvanta::MIDISequencerBackend {
 public:
  explicit FakeMIDISequencer(std::shared_ptr<FakeMIDISequencerState> state) : state_(std::move(state)) {}
  ~FakeMIDISequencer() override { state_->closed = true; }

  bool createClient(const QString& name, Notification notification) override {
    state_->clientName = name;
    // A refused client keeps its name on record but stores no callback, so notify() stays silent.
    if (state_->clientFails) return false;
    state_->notification = std::move(notification);
    return true;
  }
  bool createInputPort(const QString& name, Receive receive) override {
    state_->portName = name;
    if (state_->portFails) return false;
    state_->receive = std::move(receive);
    return true;
  }
  std::vector<Orvanta::MIDISourceEndpoint> sources() override { return state_->sources; }
  bool connectSource(std::uint32_t endpoint) override {
    // Recorded before the refusal check, so connectCalls counts attempts while subscribed holds
    // only the successes.
    state_->connectCalls.push_back(endpoint);
    if (state_->refusedEndpoints.contains(endpoint)) return false;
    state_->subscribed.insert(endpoint);
    return true;
  }
  void disconnectSource(std::uint32_t endpoint) override {
    state_->disconnectCalls.push_back(endpoint);
    state_->subscribed.erase(endpoint);
  }

 private:
  std::shared_ptr<FakeMIDISequencerState> state_;
};

}  // namespace OrvantaTest
