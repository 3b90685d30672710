/*
 * Turns messages from a MIDI controller into calls on the decks and mixer of a target. The receive
 * callback puts a message in an inbox and queues a drain, which runs on this object's thread and
 * applies the decoded actions. Switching on makes a fresh inbox and input tied to the current
 * generation number, so calls queued under an earlier one are dropped. Scratched decks are
 * remembered until the touch ends, the sources change, a reset arrives or the controller is
 * switched on or off.
 */
#include "app/audio/dj-deck/DJControllerMIDI.h"

#include <QPointer>

#include <chrono>

#include "app/platform/audio/ModuleMIDIInput.h"

namespace Orvanta {

namespace {

// A monotonic clock, so that a change of the system time cannot make a scratch jump.
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

DJControllerMIDI::DJControllerMIDI(DJControllerTarget target, BackendFactory backend, Now now, QObject* parent)
    : QObject(parent), target_(std::move(target)), backend_(std::move(backend)), now_(std::move(now)) {
  if (!now_) now_ = steadySeconds;
}

DJControllerMIDI::~DJControllerMIDI() {
  // The callbacks share ownership of the inbox, so it can outlive this object.
  if (inbox_) inbox_->retire();
  input_.reset();
}

void DJControllerMIDI::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  // Counts on switching off as well: enabled at generation 5, then off and on again, gives 7, and
  // a drain queued under 5 does nothing.
  ++generation_;
  enabled_ = enabled;
  if (inbox_) inbox_->retire();
  input_.reset();
  inbox_.reset();
  sourceNames_.clear();
  releaseScratches();
  if (enabled) {
    auto inbox = std::make_shared<DJMIDIInbox>();
    inbox_ = inbox;
    const std::uint64_t generation = generation_;
    QPointer<DJControllerMIDI> self(this);
    auto receive = [self, generation, inbox](const SynthMIDIMessage& message) {
      if (!inbox->enqueue(message)) return;
      QMetaObject::invokeMethod(
          self.data(), [self, generation, inbox] { if (self) self->drain(generation, inbox); }, Qt::QueuedConnection);
    };
    auto changedSources = [self, generation, inbox](const QStringList& names) {
      QMetaObject::invokeMethod(
          self.data(), [self, generation, inbox, names] { if (self) self->sourcesChanged(generation, inbox, names); },
          Qt::QueuedConnection);
    };
    if (backend_) {
      input_ = std::make_unique<ModuleMIDIInput>(QString::fromUtf8(clientName), MIDISourceLimit::firstSourceOnly,
                                                 isVCI300SourceName, receive, changedSources, backend_());
    } else {
      input_ = std::make_unique<ModuleMIDIInput>(QString::fromUtf8(clientName), MIDISourceLimit::firstSourceOnly,
                                                 isVCI300SourceName, receive, changedSources);
    }
  }
  emit changed();
}

void DJControllerMIDI::drain(std::uint64_t generation, const std::shared_ptr<DJMIDIInbox>& inbox) {
  if (!enabled_ || generation != generation_) return;
  for (const DJControllerAction& action : inbox->takeActions()) apply(action);
}

void DJControllerMIDI::sourcesChanged(std::uint64_t generation, const std::shared_ptr<DJMIDIInbox>& inbox,
                                      const QStringList& names) {
  if (!enabled_ || generation != generation_) return;
  if (names == sourceNames_) return;
  // A touch held on the old source may never send its release, so the decoder state and the
  // scratches are dropped before the new names are taken over.
  inbox->resetDecoder();
  releaseScratches();
  sourceNames_ = names;
  emit changed();
}

void DJControllerMIDI::releaseScratches() {
  for (auto& [index, deck] : scratchDecks_) {
    deck->endScratch();
    // An ordinary release of the touch ends the scratch without this pause.
    deck->pause();
  }
  scratchDecks_.clear();
  translations_.clear();
}

void DJControllerMIDI::apply(const DJControllerAction& action) {
  if (target_.showsModule && !target_.showsModule()) return;
  using Kind = DJControllerAction::Kind;
  const int d = action.deck;
  DJDeckControlling* deck = target_.deck ? target_.deck(d) : nullptr;
  switch (action.kind) {
    case Kind::play:
      if (!scratchDecks_.contains(d) && deck) deck->togglePlayback();
      break;
    case Kind::cue:
      if (!scratchDecks_.contains(d) && deck) {
        deck->pause();
        deck->seek(0);
      }
      break;
    case Kind::touch:
      if (action.touched) {
        if (!deck || !deck->hasTrack()) break;
        translations_[d] = 0;
        deck->beginScratch(now_());
        // Keeps the deck itself, so later jogs and the release reach the one whose scratch was
        // begun, whatever the target returns by then.
        scratchDecks_[d] = deck;
      } else {
        if (const auto found = scratchDecks_.find(d); found != scratchDecks_.end()) {
          DJDeckControlling* released = found->second;
          scratchDecks_.erase(found);
          released->endScratch();
        }
        translations_.erase(d);
      }
      break;
    case Kind::jog: {
      // 1,600 ticks are 1.8 s of the track, touched or not.
      const double seconds = action.ticks * 1.8 / 1600;
      if (const auto found = scratchDecks_.find(d); found != scratchDecks_.end()) {
        double& translation = translations_[d];
        // The scratch takes the total movement since the touch, not the step: 400 ticks are 0.45
        // s, or 22.5 units, and 400 more make it 45.
        translation += seconds / 0.02;
        found->second->updateScratch(now_(), translation, 1.0);
      } else if (deck) {
        // Untouched, the same 400 ticks seek 0.45 s from the current position; negative ticks go
        // back.
        deck->seek(deck->currentTime() + seconds);
      }
      break;
    }
    case Kind::volume:
      if (target_.setChannelVolume) target_.setChannelVolume(d, action.value);
      break;
    case Kind::tempo:
      if (deck) deck->setPlaybackRate(action.value);
      break;
    case Kind::crossfader:
      if (target_.setCrossfader) target_.setCrossfader(action.value);
      break;
    case Kind::reset: releaseScratches(); break;
  }
}

}  // namespace Orvanta
