/*
 * Turns key messages into timed note starts and stops. handle() keeps the list of held keys; with
 * the arpeggiator on, rebuildPool() expands them into the pool that stepArpeggio() walks,
 * otherwise a key's chord is scheduled at once. Both ways end in schedule(), whose time-sorted
 * event list tick() in the header drains frame by frame, moving notes in and out of the active
 * list. A full held or event list sets overflowed_, on which the next tick() stops what sounds and
 * empties the lists.
 */
#include "app/synth/engine/SynthNoteGenerator.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "app/synth/sound-design/SynthChordNotes.h"

namespace Orvanta {

namespace {

// Frames cut toward zero, at least `least`; a damaged tempo or length never
// reaches the conversion out of range.
std::int64_t framesOf(double frames, std::int64_t least = 1) {
  // Negated so that NaN, which fails the comparison, also yields the least value.
  if (!(frames >= static_cast<double>(least))) return least;
  return static_cast<std::int64_t>(std::min(frames, 1e15));
}

}  // namespace

SynthNoteGenerator::SynthNoteGenerator(SynthNoteSettings settings, std::uint64_t seed)
    : settings_(std::move(settings)), random_{seed} {
  reset();
}

// The clock, the serial number and the random state run on, so ids given out before a reset are
// not used again.
void SynthNoteGenerator::reset() {
  heldCount_ = poolCount_ = eventCount_ = activeCount_ = 0;
  pedals_.fill(false);
  nextStep_ = clock_;
  step_ = 0;
  overflowed_ = false;
}

// Keeps the list sorted by time, which tick() relies on when it looks at the first event only.
// Starts at the same frame keep the order they were scheduled in.
void SynthNoteGenerator::schedule(std::int64_t time, const Note& note, bool on) {
  if (eventCount_ == eventCapacity) {
    overflowed_ = true;
    return;
  }
  // At one frame, stops run before starts.
  std::size_t index = 0;
  const auto goesBefore = [&](const Event& event) { return !on && event.time == time && event.on; };
  while (index < eventCount_ && events_[index].time <= time && !goesBefore(events_[index])) ++index;
  std::move_backward(events_.begin() + static_cast<std::ptrdiff_t>(index),
                     events_.begin() + static_cast<std::ptrdiff_t>(eventCount_),
                     events_.begin() + static_cast<std::ptrdiff_t>(eventCount_ + 1));
  events_[index] = Event{time, note, on};
  ++eventCount_;
}

void SynthNoteGenerator::removeEventAt(std::size_t index) {
  std::move(events_.begin() + static_cast<std::ptrdiff_t>(index + 1),
            events_.begin() + static_cast<std::ptrdiff_t>(eventCount_),
            events_.begin() + static_cast<std::ptrdiff_t>(index));
  --eventCount_;
}

void SynthNoteGenerator::removeActive(std::uint64_t id) {
  const auto end = std::remove_if(active_.begin(), active_.begin() + static_cast<std::ptrdiff_t>(activeCount_),
                                  [id](const Note& note) { return note.id == id; });
  activeCount_ = static_cast<std::size_t>(end - active_.begin());
}

void SynthNoteGenerator::removeHeldWhere(auto&& matches) {
  const auto end = std::remove_if(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(heldCount_), matches);
  heldCount_ = static_cast<std::size_t>(end - held_.begin());
}

void SynthNoteGenerator::removeEventsWhere(auto&& matches) {
  const auto end = std::remove_if(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(eventCount_), matches);
  eventCount_ = static_cast<std::size_t>(end - events_.begin());
}

// Stops go through the event list at the current frame instead of playing here, so tick() both
// sends them and takes the notes off the active list.
void SynthNoteGenerator::stopActiveWhere(auto&& matches) {
  for (std::size_t index = 0; index < activeCount_; ++index) {
    if (matches(active_[index])) schedule(clock_, active_[index], false);
  }
}

bool SynthNoteGenerator::handle(const SynthMIDIMessage& message, double sampleRate) {
  if (!settings_.chordEnabled && !settings_.arpEnabled) return false;
  const bool arpeggio = settings_.arpEnabled;
  if (const auto* change = std::get_if<SynthMIDIMessage::ControlChange>(&message.value)) {
    const std::uint8_t c = change->channel;
    if (change->controller == 64) {
      pedals_[c] = change->value >= 64;
      if (pedals_[c] || settings_.latch) return false;
      removeHeldWhere([c](const Note& note) { return note.channel == c && !note.down; });
      rebuildPool();
    } else if (change->controller == 120 || change->controller == 123) {
      pedals_[c] = false;
      removeHeldWhere([c](const Note& note) { return note.channel == c; });
      // Pending events go first; in the other order the stops scheduled for active notes would be
      // removed with them.
      removeEventsWhere([c](const Event& event) { return event.note.channel == c; });
      stopActiveWhere([c](const Note& note) { return note.channel == c; });
      rebuildPool();
    }
    return false;
  }
  if (const auto* off = std::get_if<SynthMIDIMessage::NoteOff>(&message.value)) {
    const std::uint8_t c = off->channel;
    const int source = c * 128 + off->note;
    const auto fromKey = [source](const Note& note) { return note.source == source; };
    for (std::size_t index = 0; index < heldCount_; ++index) {
      if (held_[index].source == source) {
        // The mark matters when latch or pedal keeps the key: it tells a later pedal lift or
        // latched note-on that the key is no longer pressed.
        held_[index].down = false;
        break;
      }
    }
    if (!settings_.latch && !pedals_[c]) removeHeldWhere(fromKey);
    if (arpeggio) {
      rebuildPool();
    } else {
      // Only starts are cancelled, such as strummed notes still to come; stops already scheduled
      // must still reach their notes.
      removeEventsWhere([source](const Event& event) { return event.on && event.note.source == source; });
      stopActiveWhere(fromKey);
    }
    return true;
  }
  const auto* on = std::get_if<SynthMIDIMessage::NoteOn>(&message.value);
  if (on == nullptr) return false;
  const std::uint8_t c = on->channel;
  const int source = c * 128 + on->note;
  const auto fromKey = [source](const Note& note) { return note.source == source; };
  // With latch, released keys stay until a new key comes while none is pressed; that key begins a
  // new set.
  if (settings_.latch && std::none_of(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(heldCount_),
                                      [](const Note& note) { return note.down; })) {
    heldCount_ = 0;
  }
  removeHeldWhere(fromKey);
  if (heldCount_ == heldCapacity) {
    // Full, pedal or not: the key is swallowed and the generator stays
    // silent until reset; no held key is dropped for it.
    overflowed_ = true;
    return true;
  }
  held_[heldCount_++] = Note{c, on->note, on->velocity, source, 0, true};
  if (arpeggio) {
    rebuildPool();
    if (settings_.retrigger || heldCount_ == 1) {
      // nextStep_ does not advance while the pool is empty, so without this a step would fire on
      // each frame until it caught up with the clock.
      nextStep_ = clock_;
      step_ = 0;
    }
    return true;
  }
  removeEventsWhere([source](const Event& event) { return event.note.source == source; });
  stopActiveWhere(fromKey);
  const SynthChordNotes chord = synthChordNotes(settings_, on->note);
  const auto pitches = chord.values();
  const std::size_t n = pitches.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Negative strum runs from the last pitch to the first. At 48 kHz, strum -0.01 and three
    // pitches start indices 2, 1 and 0 after 0, 480 and 960 frames.
    const std::size_t j = settings_.strum < 0 ? n - 1 - i : i;
    ++serial_;
    const std::int64_t delay = framesOf(sampleRate * std::abs(settings_.strum) * static_cast<double>(i), 0);
    schedule(clock_ + delay, Note{c, pitches[j], on->velocity, source, serial_, true}, true);
  }
  return true;
}

void SynthNoteGenerator::rebuildPool() {
  poolCount_ = 0;
  const std::int64_t octaves = settings_.arpEnabled ? settings_.octaves : 1;
  for (std::size_t h = 0; h < heldCount_; ++h) {
    const Note& key = held_[h];
    const SynthChordNotes chord = synthChordNotes(settings_, key.pitch);
    for (const std::uint8_t pitch : chord.values()) {
      for (std::int64_t octave = 0; octave < octaves && octave < 11; ++octave) {
        const std::int64_t q = pitch + 12 * octave;
        // Octaves only rise, so the first pitch above 127 ends the loop. A full pool drops further
        // notes without setting overflowed_.
        if (q > 127 || poolCount_ == poolCapacity) break;
        const auto notes = pool();
        const bool known = std::any_of(notes.begin(), notes.end(), [&](const Note& note) {
          return note.channel == key.channel && note.pitch == q;
        });
        // A pitch that two keys share stays with the key earlier in the held list, including its
        // velocity and source.
        if (known) continue;
        pool_[poolCount_++] = Note{key.channel, static_cast<std::uint8_t>(q), key.velocity, key.source, 0, true};
      }
    }
  }
  const auto begin = pool_.begin();
  const auto end = pool_.begin() + static_cast<std::ptrdiff_t>(poolCount_);
  if (settings_.pattern != SynthArpPattern::played) {
    std::sort(begin, end, [](const Note& a, const Note& b) {
      return a.pitch != b.pitch ? a.pitch < b.pitch : a.channel < b.channel;
    });
  }
  if (settings_.pattern == SynthArpPattern::shuffle && poolCount_ >= 2) {
    for (std::size_t i = poolCount_ - 1; i >= 1; --i) {
      const auto j = static_cast<std::size_t>(random_.unit() * static_cast<double>(i + 1));
      if (i != j) std::swap(pool_[i], pool_[j]);
    }
  }
}

void SynthNoteGenerator::stepArpeggio(double sampleRate, double bpm) {
  if (!settings_.arpEnabled || poolCount_ == 0 || clock_ < nextStep_) return;
  // Long and short steps alternate, so a pair keeps its length: at 48 kHz, 120 bpm, 0.25 beats and
  // swing 0.25, steps last 7500 and 4500 frames.
  const double swing = step_ % 2 == 0 ? 1 + settings_.swing : 1 - settings_.swing;
  const std::int64_t stepFrames = framesOf(sampleRate * 60 / bpm * settings_.beats * swing);
  const auto& levels = settings_.steps;
  const double level = levels.empty() ? 0 : levels[static_cast<std::size_t>(step_) % levels.size()];
  // A level of 0 is a rest: no note, but step and time still advance below.
  if (level > 0) {
    const std::size_t n = poolCount_;
    const auto s = static_cast<std::size_t>(step_);
    std::size_t first = 0;
    std::size_t count = 1;
    switch (settings_.pattern) {
      case SynthArpPattern::up:
      case SynthArpPattern::played:
      case SynthArpPattern::shuffle: first = s % n; break;
      case SynthArpPattern::down: first = n - 1 - s % n; break;
      case SynthArpPattern::upDown: {
        // A single note would make the period 0 and the modulo below divide by zero.
        if (n == 1) break;
        const std::size_t period = 2 * n - 2;
        const std::size_t m = s % period;
        // Four notes give a period of 6 and the indices 0, 1, 2, 3, 2, 1, so neither end repeats.
        first = m < n ? m : period - m;
        break;
      }
      case SynthArpPattern::random:
        first = std::min(n - 1, static_cast<std::size_t>(random_.unit() * static_cast<double>(n)));
        break;
      case SynthArpPattern::chord: count = std::min<std::size_t>(n, 8); break;
    }
    const std::int64_t gateFrames = framesOf(settings_.gate * static_cast<double>(stepFrames));
    for (std::size_t index = first; index < first + count; ++index) {
      const Note& x = pool_[index];
      ++serial_;
      const double scaled = std::trunc(level * x.velocity * (1 - settings_.variation * random_.unit()));
      // Limited to 1 through 255 so the value fits a byte and a quiet step does not reach 0. Level
      // 0.5 on velocity 101 without variation gives 50.
      const double velocity = scaled >= 1 ? std::min(scaled, 255.0) : 1.0;
      const Note note{x.channel, x.pitch, static_cast<std::uint8_t>(velocity), x.source, serial_, x.down};
      schedule(clock_, note, true);
      schedule(clock_ + gateFrames, note, false);
    }
  }
  // The wrap is at an even number, which keeps the swing's alternation intact.
  step_ = (step_ + 1) % 1'000'000;
  // Counted from the planned step, not from the clock, so a late step does not shift the ones
  // after it.
  nextStep_ += stepFrames;
}

}  // namespace Orvanta
