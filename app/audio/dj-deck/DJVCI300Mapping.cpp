/*
 * Decodes note and control messages into deck actions and queues them between two threads. A
 * message on the first channel goes through the mapping, which remembers held buttons, waiting
 * high parts and the last wheel positions, and may yield no action at all. The inbox then folds
 * the action into the newest queued one or appends it, and asks for a drain just once until the
 * queue is taken. One mutex covers the mapping, the queue and both flags, so decoding and
 * resetting cannot overlap.
 */
#include "app/audio/dj-deck/DJVCI300Mapping.h"

#include <variant>

namespace Orvanta {

namespace {

using Action = DJControllerAction;
using ActionKind = DJControllerAction::Kind;

// The bit in `pressed` and the deck of each button; -1 for other notes.
int buttonBit(std::uint8_t note) {
  switch (note) {
    case 36: return 0;
    case 37: return 1;
    case 55: return 2;
    case 56: return 3;
    case 83: return 4;
    case 84: return 5;
    default: return -1;
  }
}

std::optional<Action> button(DJVCI300Mapping& mapping, std::uint8_t note, bool press) {
  const int bit = buttonBit(note);
  if (bit < 0) return std::nullopt;
  const auto mask = static_cast<std::uint8_t>(1U << bit);
  const bool held = (mapping.pressed & mask) != 0;
  // A repeated press or a release without a press changes nothing, so it yields no action.
  if (held == press) return std::nullopt;
  mapping.pressed = static_cast<std::uint8_t>(press ? mapping.pressed | mask : mapping.pressed & ~mask);
  switch (note) {
    // The release of a cue or play button clears its bit above but yields no action; a touch
    // reports both edges.
    case 36: return press ? std::optional(Action::cue(0)) : std::nullopt;
    case 37: return press ? std::optional(Action::play(0)) : std::nullopt;
    case 55: return press ? std::optional(Action::cue(1)) : std::nullopt;
    case 56: return press ? std::optional(Action::play(1)) : std::nullopt;
    case 83: return Action::touch(0, press);
    default: return Action::touch(1, press);
  }
}

// Seven bits of the high part and the top two of the low give -256 to 255. Each side has its own
// divisor so that both ends are reached: 0, 0 gives 0.92, 64, 0 gives 1 and 127, 127 gives 1.08.
double pitchRate(std::uint8_t high, std::uint8_t low) {
  const int x = high * 4 + low / 32 - 256;
  const double position = x > 0 ? x / 255.0 : x / 256.0;
  return 1 + 0.08 * position;
}

std::optional<Action> jog(DJVCI300Mapping& mapping, int deck, std::uint8_t high, std::uint8_t low) {
  const int position = high * 128 + low;
  const auto previous = mapping.jogPositions[deck];
  mapping.jogPositions[deck] = position;
  // The first position is just a reference; there is nothing to measure a turn against yet.
  if (!previous) return std::nullopt;
  // A wheel going from 16380 to 4 differs by -16376, which the wrap turns into 8 ticks forward.
  int difference = position - *previous;
  // The wheel's 14-bit position wraps.
  if (difference >= 8192) difference -= 16384;
  if (difference < -8192) difference += 16384;
  if (difference == 0) return std::nullopt;
  return Action::jog(deck, difference);
}

std::optional<Action> control(DJVCI300Mapping& mapping, std::uint8_t controller, std::uint8_t value) {
  // Takes the stored high part and clears it, so each one serves a single low part; a low part
  // arriving alone is ignored.
  const auto takeHigh = [](std::optional<std::uint8_t>& high) {
    const auto taken = high;
    high.reset();
    return taken;
  };
  switch (controller) {
    case 12: return Action::volume(0, value / 127.0);
    case 18: return Action::volume(1, value / 127.0);
    case 24: return Action::crossfader(value / 127.0);
    case 13: mapping.pitchHigh[0] = value; return std::nullopt;
    case 19: mapping.pitchHigh[1] = value; return std::nullopt;
    case 28: mapping.jogHigh[0] = value; return std::nullopt;
    case 29: mapping.jogHigh[1] = value; return std::nullopt;
    case 45:
    case 51: {
      const int deck = controller == 45 ? 0 : 1;
      const auto high = takeHigh(mapping.pitchHigh[deck]);
      if (!high) return std::nullopt;
      return Action::tempo(deck, pitchRate(*high, value));
    }
    case 60:
    case 61: {
      const int deck = controller == 60 ? 0 : 1;
      const auto high = takeHigh(mapping.jogHigh[deck]);
      if (!high) return std::nullopt;
      return jog(mapping, deck, *high, value);
    }
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<Action> DJControllerAction::merged(const Action& next) const {
  if (kind != next.kind) return std::nullopt;
  switch (kind) {
    case ActionKind::jog:
      if (deck != next.deck) return std::nullopt;
      // Ticks are relative and must be added, 3 and then -1 making 2; the other mergeable kinds
      // are absolute, so the later one stands for both.
      return Action::jog(deck, ticks + next.ticks);
    case ActionKind::volume:
    case ActionKind::tempo:
      if (deck != next.deck) return std::nullopt;
      return next;
    case ActionKind::crossfader: return next;
    default: return std::nullopt;
  }
}

std::optional<Action> DJVCI300Mapping::translate(const SynthMIDIMessage& message) {
  if (const auto* on = std::get_if<SynthMIDIMessage::NoteOn>(&message.value)) {
    if (on->channel != 0) return std::nullopt;
    // In MIDI a note-on with velocity 0 means a release.
    return button(*this, on->note, on->velocity > 0);
  }
  if (const auto* off = std::get_if<SynthMIDIMessage::NoteOff>(&message.value)) {
    if (off->channel != 0) return std::nullopt;
    return button(*this, off->note, false);
  }
  if (const auto* change = std::get_if<SynthMIDIMessage::ControlChange>(&message.value)) {
    if (change->channel != 0) return std::nullopt;
    return control(*this, change->controller, change->value);
  }
  return std::nullopt;
}

bool DJMIDIInbox::enqueue(const SynthMIDIMessage& message) {
  std::lock_guard lock(mutex_);
  if (!active_) return false;
  const auto action = mapping_.translate(message);
  if (!action) return false;
  std::optional<Action> merged;
  // Just the newest action is a candidate: merging further back would carry a wheel's ticks across
  // a touch or a button press.
  if (!actions_.empty()) merged = actions_.back().merged(*action);
  if (merged) {
    actions_.back() = *merged;
  } else if (actions_.size() >= capacity) {
    // Too far behind: drop it all and release every scratch.
    actions_.clear();
    // The action that found the queue full is dropped too. The fresh mapping forgets held buttons,
    // so the next press counts again, and the next wheel position is a reference only.
    actions_.push_back(Action::reset());
    mapping_ = {};
  } else {
    actions_.push_back(*action);
  }
  // A drain already asked for will also collect this action.
  if (scheduled_) return false;
  scheduled_ = true;
  return true;
}

std::vector<Action> DJMIDIInbox::takeActions() {
  std::vector<Action> taken;
  // Reserving before the lock keeps the allocation out of it, and the swap hands the inbox an
  // empty vector with its full capacity.
  taken.reserve(capacity);
  std::lock_guard lock(mutex_);
  taken.swap(actions_);
  // Cleared under the same lock as the swap, so an action arriving afterwards asks for a new
  // drain.
  scheduled_ = false;
  return taken;
}

void DJMIDIInbox::retire() {
  std::lock_guard lock(mutex_);
  active_ = false;
  actions_.clear();
}

void DJMIDIInbox::resetDecoder() {
  // The scheduled flag stays as it is: a drain already asked for still comes, perhaps finds
  // nothing, and clears it.
  std::lock_guard lock(mutex_);
  mapping_ = {};
  actions_.clear();
}

}  // namespace Orvanta
