#pragma once
// The VCI-300's messages as deck actions: its buttons, faders, pitch faders
// and jog wheels on MIDI channel 1, decoded with the state the 14-bit pairs
// need, and the inbox that carries the actions from the MIDI reader thread
// to the main thread, merging continuous controls on the way.
//
// Thread: a mapping belongs to one thread at a time; the inbox is shared by
// the reader thread (enqueue) and the main thread (everything else).
#include <QString>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "app/platform/audio/SynthMIDIMessage.h"

namespace Orvanta {

// `deck` is the controller's deck index: 0 is Track 1, 1 is Track 2.
struct DJControllerAction {
  enum class Kind { play, cue, touch, jog, volume, tempo, crossfader, reset };

  Kind kind = Kind::reset;
  int deck = 0;
  // touch: touched.
  bool touched = false;
  // jog: ticks.
  int ticks = 0;
  // volume: level 0...1; tempo: the rate; crossfader: position 0...1.
  double value = 0;

  static DJControllerAction play(int deck) { return {Kind::play, deck}; }
  static DJControllerAction cue(int deck) { return {Kind::cue, deck}; }
  static DJControllerAction touch(int deck, bool touched) { return {Kind::touch, deck, touched}; }
  static DJControllerAction jog(int deck, int ticks) { return {Kind::jog, deck, false, ticks}; }
  static DJControllerAction volume(int deck, double level) { return {Kind::volume, deck, false, 0, level}; }
  static DJControllerAction tempo(int deck, double rate) { return {Kind::tempo, deck, false, 0, rate}; }
  static DJControllerAction crossfader(double position) { return {Kind::crossfader, 0, false, 0, position}; }
  static DJControllerAction reset() { return {}; }

  // This action followed by `next` as one, or none when they stay apart.
  std::optional<DJControllerAction> merged(const DJControllerAction& next) const;

  friend bool operator==(const DJControllerAction&, const DJControllerAction&) = default;
};

struct DJVCI300Mapping {
  std::array<std::optional<std::uint8_t>, 2> pitchHigh;
  std::array<std::optional<std::uint8_t>, 2> jogHigh;
  std::array<std::optional<int>, 2> jogPositions;
  // Held buttons: notes 36, 37, 55, 56, 83, 84 in bits 0 to 5.
  std::uint8_t pressed = 0;

  std::optional<DJControllerAction> translate(const SynthMIDIMessage& message);

  friend bool operator==(const DJVCI300Mapping&, const DJVCI300Mapping&) = default;
};

class DJMIDIInbox {
 public:
  static constexpr std::size_t capacity = 128;

  DJMIDIInbox() { actions_.reserve(capacity); }

  // Reader thread: true when the main thread must be asked to drain.
  bool enqueue(const SynthMIDIMessage& message);
  // Main thread: the waiting actions, in arrival order.
  std::vector<DJControllerAction> takeActions();
  // Main thread: nothing more is accepted.
  void retire();
  // Main thread, on a change of sources: the decoder starts afresh.
  void resetDecoder();

 private:
  std::mutex mutex_;
  DJVCI300Mapping mapping_;
  std::vector<DJControllerAction> actions_;
  bool scheduled_ = false;
  bool active_ = true;
};

}  // namespace Orvanta
