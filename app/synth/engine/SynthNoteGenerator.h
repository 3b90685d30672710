#pragma once
// Turns the keys a player holds into the notes the synthesizer plays when a
// sound's performance settings switch on chords, the arpeggiator or both:
// a key's chord, optionally strummed, or the held keys' pool stepped
// through in a pattern at a tempo-synced rate. Time counts output frames.
//
// Owner: made on the main thread with its settings (they hold vectors) and
// handed to the render thread whole. Thread: then only the render thread
// touches it; handle, tick and reset allocate nothing (fixed capacity).
// Failures: a full list sets `overflowed`; the generator then stays silent
// until reset.
#include <array>
#include <cstdint>

#include "app/platform/audio/SynthMIDIMessage.h"
#include "app/interfaces/synth/SynthesizerStatus.h"
#include "app/synth/sound-design/SynthSeededRandom.h"

namespace Orvanta {

class SynthNoteGenerator {
 public:
  static constexpr std::size_t heldCapacity = 32;
  static constexpr std::size_t poolCapacity = 1024;
  static constexpr std::size_t eventCapacity = 512;
  static constexpr std::size_t activeCapacity = 256;

  struct Note {
    std::uint8_t channel = 0;
    std::uint8_t pitch = 0;
    std::uint8_t velocity = 0;
    // The key that caused it: channel × 128 + key.
    int source = 0;
    // 0 for held and pool notes; the generated note's id otherwise.
    std::uint64_t id = 0;
    bool down = true;
  };
  struct Event {
    std::int64_t time = 0;
    Note note;
    bool on = true;
  };

  // The random state starts at `seed` (the design's, 1 without a design).
  explicit SynthNoteGenerator(SynthNoteSettings settings = {}, std::uint64_t seed = 1);

  const SynthNoteSettings& settings() const { return settings_; }
  bool overflowed() const { return overflowed_; }
  std::int64_t clock() const { return clock_; }
  std::span<const Note> held() const { return {held_.data(), heldCount_}; }
  std::span<const Note> pool() const { return {pool_.data(), poolCount_}; }
  std::span<const Event> events() const { return {events_.data(), eventCount_}; }
  std::span<const Note> active() const { return {active_.data(), activeCount_}; }

  // Empties every list and lifts the pedals; sends no note stops.
  void reset();
  // Offers one message the renderer has validated (a note-on of velocity 0
  // already a note-off); true when the generator consumed it.
  bool handle(const SynthMIDIMessage& message, double sampleRate);

  // One output frame: `play(channel, pitch, velocity, id, on)` for every
  // note start and stop that falls due.
  template <typename Play>
  void tick(double sampleRate, double bpm, Play&& play) {
    if (overflowed_) {
      for (const Note& note : active()) play(note.channel, note.pitch, note.velocity, note.id, false);
      activeCount_ = eventCount_ = heldCount_ = poolCount_ = 0;
      return;
    }
    stepArpeggio(sampleRate, bpm);
    while (eventCount_ > 0 && events_[0].time <= clock_) {
      const Event event = events_[0];
      removeEventAt(0);
      if (event.on) {
        if (activeCount_ == activeCapacity) {
          overflowed_ = true;
          ++clock_;
          return;
        }
        active_[activeCount_++] = event.note;
      } else {
        removeActive(event.note.id);
      }
      play(event.note.channel, event.note.pitch, event.note.velocity, event.note.id, event.on);
    }
    ++clock_;
  }

 private:
  void schedule(std::int64_t time, const Note& note, bool on);
  void removeEventAt(std::size_t index);
  void removeActive(std::uint64_t id);
  void removeHeldWhere(auto&& matches);
  void removeEventsWhere(auto&& matches);
  void stopActiveWhere(auto&& matches);
  void rebuildPool();
  void stepArpeggio(double sampleRate, double bpm);

  SynthNoteSettings settings_;
  std::array<Note, heldCapacity> held_{};
  std::size_t heldCount_ = 0;
  std::array<Note, poolCapacity> pool_{};
  std::size_t poolCount_ = 0;
  std::array<Event, eventCapacity> events_{};
  std::size_t eventCount_ = 0;
  std::array<Note, activeCapacity> active_{};
  std::size_t activeCount_ = 0;
  std::array<bool, 16> pedals_{};
  std::int64_t clock_ = 0;
  std::int64_t nextStep_ = 0;
  int step_ = 0;
  std::uint64_t serial_ = 0;
  SynthSeededRandom random_;
  bool overflowed_ = false;
};

}  // namespace Orvanta
