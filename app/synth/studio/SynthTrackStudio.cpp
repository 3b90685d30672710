/*
 * Runs a multitrack studio, looping or song-length, on one frame clock. handleMIDIMessage writes
 * incoming MIDI to the selected track, scheduleEvents hands stored notes, controllers and pedal
 * settings to a player as their beats come due, and renderFrame mixes voices, live input and loop
 * audio and then advances the clock. For a given frame, scheduleEvents therefore has to run before
 * renderFrame. The clock has two counters: position wraps at the loop end while elapsedFrames runs
 * on, so held lengths are measured with the latter. Callback variants hand old storage to the
 * caller or park it in retired slots instead of freeing it.
 */
#include "app/synth/studio/SynthTrackStudio.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace Orvanta {

namespace {

constexpr std::size_t takePages = 2;
// In beats, so it shrinks as tempo rises: at 120 bpm 0.01 beat is 5 ms.
constexpr double lateNoteBeats = 0.01;
// Share of the remaining gap closed per frame: going from gain 1 to 0, about 0.37 is left after
// 500 frames.
constexpr double gainSmoothing = 0.002;
constexpr double edgeFadeFrames = 96;

// Stands in until the key is released: the rest of the loop, so a note at beat 6.5 of 2 bars gets
// 1.5. In song mode the beat may lie past the bars, and the floor of 0.01 keeps the length
// positive.
double provisionalDuration(double beat, std::int64_t bars) { return std::max(static_cast<double>(bars) * 4 - beat, 0.01); }

// Merges the ordered ranges [first, middle) and [middle, last) stably by
// rotations, without a buffer (std::inplace_merge may take one).
template <typename Iterator, typename Less>
void mergeInPlace(Iterator first, Iterator middle, Iterator last, Less less) {
  const auto left = middle - first;
  const auto right = last - middle;
  if (left == 0 || right == 0) return;
  if (left + right == 2) {
    if (less(*middle, *first)) std::iter_swap(first, middle);
    return;
  }
  Iterator cutLeft;
  Iterator cutRight;
  // Halving the longer side guarantees progress, since that side holds at least two elements here.
  // lower_bound on the right and upper_bound on the left keep equal left elements ahead of equal
  // right ones, which is what makes the merge stable.
  if (left > right) {
    cutLeft = first + left / 2;
    cutRight = std::lower_bound(middle, last, *cutLeft, less);
  } else {
    cutRight = middle + right / 2;
    cutLeft = std::upper_bound(first, middle, *cutRight, less);
  }
  // With 1 4 6 | 2 5, the cuts fall before 4 and before 5, and the rotation gives 1 2 4 6 5. What
  // remains is two smaller merges, 1 | 2 and 4 6 | 5.
  const Iterator joined = std::rotate(cutLeft, middle, cutRight);
  mergeInPlace(first, cutLeft, joined, less);
  mergeInPlace(joined, cutRight, last, less);
}

}  // namespace

QString synthStudioMessageText(SynthStudioMessage message) {
  switch (message) {
    case SynthStudioMessage::none: return {};
    case SynthStudioMessage::storageFull:
      return QStringLiteral("MIDI storage is full. Recording stopped; recorded notes are preserved.");
    case SynthStudioMessage::controllerLimit: return QStringLiteral("Controller limit reached. Recording stopped.");
    case SynthStudioMessage::automationLimit:
      return QStringLiteral("Effect automation limit reached. Recording stopped; your take is preserved.");
    case SynthStudioMessage::noteGeneratorFull:
      return QStringLiteral("Note generator capacity reached. Press Stop All Notes to reset.");
  }
  // Reached only by a value outside the enumerators; it gives the same empty text as none.
  return {};
}

SynthParameters synthStudioTrackSound() {
  return SynthParameters{SynthInstrument::aetherGlass, 0, 0.62, 0.48, 0.38, 0.58, 0.72, std::nullopt};
}

// Can be called again at any time: it fills in only the delay lines and the space echo that are
// missing. It allocates and draws a new id, which is why prepareForPlayback skips it inside a
// callback.
void SynthStudioTrack::prepareEffects() {
  for (SynthPedalDSP& pedal : pedals)
    if (!pedal.hasDelay() && SynthPedalDSP::delayFloats(pedal.settings().kind) > 0)
      (void)pedal.adoptDelay(SynthPedalDSP::delayLine(pedal.settings().kind));
  if (sound.space > 0 && !spaceEffect) {
    SynthPedalSettings echo;
    echo.id = QUuid::createUuid();
    echo.kind = SynthPedalKind::analogDelay;
    echo.bypassed = false;
    spaceEffect.emplace(echo);
    followSpace();
  }
}

// Maps the sound's space value onto the echo's settings. At space 0.5 the mix is 0.14, the amount
// 0.305 / 0.8 = 0.381 and the character 0.415 / 0.82 = 0.506. At space 0 the mix is 0, so an echo
// made earlier can stay in place.
void SynthStudioTrack::followSpace() {
  if (!spaceEffect) return;
  SynthPedalSettings echo = spaceEffect->settings();
  echo.mix = sound.space * 0.28;
  echo.amount = (sound.space * 0.36 + 0.17 - 0.045) / 0.8;
  echo.character = (sound.space * 0.47 + 0.18) / 0.82;
  spaceEffect->setSettings(echo);
}

void SynthStudioTrack::prepareRuntime() {
  // Dropped first, so a sound without a design, or a design that fails to build, leaves no stale
  // runtime behind.
  designRuntime.reset();
  if (!sound.design) return;
  if (auto made = SynthDesignRuntime::make(*sound.design)) designRuntime = std::move(*made);
}

SynthTrackStudio::SynthTrackStudio() = default;

// Rounds before clamping, so the result is a whole number within the limits. The finite test comes
// first because NaN would pass through the clamp and has no valid integer conversion.
std::int64_t SynthTrackStudio::clampedBpm(double value) {
  if (!std::isfinite(value)) return 120;
  return static_cast<std::int64_t>(std::clamp(std::round(value), double(minimumBpm), double(maximumBpm)));
}

// Rounds down to 8, 4, 2 or 1: 5 gives 4, 3 gives 2, and zero or negative values give 1.
std::int64_t SynthTrackStudio::clampedBars(std::int64_t value) {
  for (std::int64_t allowed : {8, 4, 2})
    if (value >= allowed) return allowed;
  return 1;
}

// The bars are the least length; a track whose content runs past them extends it.
double SynthTrackStudio::lengthBeats() const {
  double length = static_cast<double>(bars) * 4;
  for (const SynthStudioTrack& track : tracks) length = std::max(length, track.contentEndBeat);
  return length;
}

// Truncates to a whole frame. At 120 bpm and 4 bars it is 16 beats of half a second, hence 8
// seconds of frames.
std::int64_t SynthTrackStudio::loopFrames() const {
  return static_cast<std::int64_t>(60.0 / static_cast<double>(bpm) * static_cast<double>(bars * 4) * sampleRate);
}

bool SynthTrackStudio::hasContent() const {
  return std::ranges::any_of(tracks, [](const SynthStudioTrack& track) { return track.audio || track.hasNotes(); });
}

// smoothedGain is tested as well as gain because it lags behind: just after an unmute the flags
// are already back to normal while the gain is still rising.
bool SynthTrackStudio::needsProcessing() const {
  if (midiEnabled || playing) return true;
  return std::ranges::any_of(tracks, [](const SynthStudioTrack& track) {
    return !track.pedals.empty() || track.muted || track.solo || track.gain != 1.0 || track.smoothedGain != 1.0;
  });
}

void SynthTrackStudio::togglePlayback(bool inCallback) {
  if (playing) {
    stop();
    return;
  }
  if (!hasContent()) return;
  // A song that ran out leaves position past its end, so the next start rewinds. Otherwise
  // playback begins where seek left it.
  if (completedNaturally) {
    position = 0;
    completedNaturally = false;
  }
  playing = true;
  elapsedFrames = position;
  resetCursors();
  prepareForPlayback(inCallback);
}

void SynthTrackStudio::stop() { stop(false); }
void SynthTrackStudio::stopInCallback() { stop(true); }

void SynthTrackStudio::stop(bool inCallback) {
  for (SynthStudioTrack& track : tracks) {
    // Held notes are closed before elapsedFrames is zeroed below, because their length is measured
    // from it; afterwards each would shrink to the minimum duration.
    for (std::size_t held = 0; held < track.pendingCount; ++held) closePendingNote(track.pending[held], track);
    track.pendingCount = 0;
    track.pedalDown = 0;
  }
  playing = false;
  completedNaturally = false;
  position = 0;
  elapsedFrames = 0;
  resetCursors();

  // Inside a callback the last reference must not be let go here.
  auto retire = [&](auto& held, auto& into) {
    if (!held) return;
    if (!inCallback) {
      held.reset();
      return;
    }
    // A null slot is a free one. If none is free the track keeps its reference, so nothing is
    // released inside the callback even then.
    auto free = std::ranges::find(into, nullptr);
    if (free != into.end()) *free = std::move(held);
  };
  for (SynthStudioTrack& track : tracks) {
    // A queued take never began, so its empty buffers are dropped and the track is free for
    // another recording.
    if (track.queued) {
      retire(track.audio, retiredAudio_);
      retire(track.notes, retiredNotes_);
    }
    // Sorted before the flag is cleared, since the flag is what marks a take cut short by this
    // stop.
    if (track.recording && track.notes) track.notes->sortByBeat();
    track.recording = false;
    track.queued = false;
    if (track.notes) {
      // An empty storage is let go rather than kept on the track. Trimming is left out in a
      // callback, where memory should not be released.
      if (track.notes->count() == 0)
        retire(track.notes, retiredNotes_);
      else if (!inCallback)
        track.notes->trim();
    }
  }
}

// Does nothing during playback or for a non-finite beat. In loop mode the upper bound stays just
// short of the loop end, so position remains inside the range that renderFrame wraps; in song mode
// it is a large finite limit that keeps the frame count convertible.
void SynthTrackStudio::seek(double beat) {
  if (playing || !std::isfinite(beat)) return;
  completedNaturally = false;
  const double upper = songMode ? 1'000'000'000.0 : static_cast<double>(bars) * 4 - minimumDuration;
  const double clamped = std::clamp(beat, 0.0, upper);
  const auto frames = static_cast<std::int64_t>(clamped * 60.0 / static_cast<double>(bpm) * sampleRate);
  position = frames;
  elapsedFrames = frames;
  resetCursors();
}

void SynthTrackStudio::clearTrack(int index) {
  if (index < 0 || index >= trackCount) return;
  // Destroys the old track's storage on the spot, so it belongs outside the callback;
  // clearTrackInCallback is the other form.
  tracks[index] = SynthStudioTrack();
  if (!hasContent()) stop();
}

// The old track leaves through empty, so the caller decides where it is destroyed. The caller also
// supplies the replacement, ready made.
void SynthTrackStudio::clearTrackInCallback(int index, SynthStudioTrack& empty) {
  if (index < 0 || index >= trackCount) return;
  std::swap(tracks[index], empty);
  if (!hasContent()) stopInCallback();
}

// Stops first, so held notes are closed against the old clock and tempo. The previous tracks end
// up in other, whose owner frees them; selected is left as it was.
void SynthTrackStudio::adopt(SynthTrackStudio& other, bool inCallback) {
  stop(inCallback);
  std::swap(tracks, other.tracks);
  bpm = other.bpm;
  bars = other.bars;
  songMode = other.songMode;
  midiEnabled = other.midiEnabled;
}

void SynthTrackStudio::resetCursors() {
  const double current = beatOf(position);
  for (SynthStudioTrack& track : tracks) {
    // Controllers and automation restart from the beginning rather than from the position, so the
    // next scheduleEvents replays what came before it and pedals and bends reach their proper
    // state after a seek.
    track.controllerCursor = 0;
    track.automationCursor = 0;
    track.noteCursor = 0;
    if (!track.hasNotes()) continue;
    double target = current;
    // Quantizing can move a note later than its stored beat, so the search starts one grid step
    // back. With a grid of 0.25 and the position at beat 4, a note at 3.9 that snaps to 4 is still
    // found.
    if (track.quantization.enabled) target -= synthGridSpacing(track.quantization.grid);
    target = std::max(target, 0.0);
    std::size_t lo = 0;
    std::size_t hi = track.notes->count();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (track.notes->note(mid).beat < target)
        lo = mid + 1;
      else
        hi = mid;
    }
    // First note at or after the target. The binary search relies on notes being in beat order,
    // which is why endTake and stop sort them.
    track.noteCursor = lo;
  }
}

void SynthTrackStudio::prepareForPlayback(bool inCallback) {
  if (midiEnabled && !inCallback) {
    for (int index = 0; index < trackCount; ++index) {
      SynthStudioTrack& track = tracks[index];
      if (index == selected || track.audio || track.hasNotes()) track.prepareEffects();
    }
  }
  const double loop = static_cast<double>(bars) * 4;
  const auto earlier = [](const SynthMIDIControllerEvent& a, const SynthMIDIControllerEvent& b) {
    return a.beat < b.beat;
  };
  for (SynthStudioTrack& track : tracks) {
    track.controllerPlayback.assign(track.controllers.begin(), track.controllers.end());
    // Controller beats count from the take's start and may run past the loop: with 8 beats, 9.5
    // folds to 1.5. The track's own list keeps the unfolded beat.
    if (!songMode)
      for (SynthMIDIControllerEvent& event : track.controllerPlayback) event.beat = std::fmod(event.beat, loop);
    // Folded into a loop, the events are one run in order per pass: runs
    // merged stably in place, never a buffer (this runs on the render
    // thread) and linear on events already in order.
    auto& events = track.controllerPlayback;
    // Each pass merges neighbouring runs in pairs, and the loop ends on a pass that finds a single
    // run. Beats 0 6 1 5 2 become 0 1 5 6 2, then 0 1 2 5 6.
    while (true) {
      bool merged = false;
      auto from = events.begin();
      while (from != events.end()) {
        const auto middle = std::is_sorted_until(from, events.end(), earlier);
        if (middle == events.end()) break;
        const auto last = std::is_sorted_until(middle, events.end(), earlier);
        mergeInPlace(from, middle, last, earlier);
        merged = true;
        from = last;
      }
      if (!merged) break;
    }
  }
}

// Does the allocating for a take ahead of time, so startMIDIRecording only has to swap. The
// reserved sizes become hard limits later: recordController stops the take rather than let a list
// grow past its capacity.
SynthStudioTake SynthTrackStudio::prepareTake() {
  SynthStudioTake take;
  take.notes = std::make_shared<SynthNoteStorage>();
  take.notes->reservePageSlots();
  for (std::size_t page = 0; page < takePages; ++page) take.notes->addPage();
  take.controllers.reserve(SynthStudioTrack::maximumControllerEvents);
  take.controllerPlayback.reserve(SynthStudioTrack::maximumControllerEvents);
  // Room for every point a take may record: the render thread appends.
  take.automation.reserve(SynthStudioTrack::maximumAutomationPoints);
  return take;
}

// Returns false with the take untouched if the index is out of range, the take has no notes
// storage, or the track already holds audio or notes. On success the take carries the track's
// former lists.
bool SynthTrackStudio::startMIDIRecording(int index, SynthStudioTake& take, bool inCallback) {
  if (index < 0 || index >= trackCount || !take.notes) return false;
  SynthStudioTrack& track = tracks[index];
  if (track.audio || track.hasNotes()) return false;
  // One take at a time across the tracks, and none while a key of an earlier take is still held.
  if (std::ranges::any_of(tracks, [](const SynthStudioTrack& other) {
        return other.recording || other.queued || other.pendingCount > 0;
      }))
    return false;
  midiEnabled = true;
  // The track's old lists go back with the take, to be freed by its maker.
  std::swap(track.notes, take.notes);
  std::swap(track.controllers, take.controllers);
  std::swap(track.controllerPlayback, take.controllerPlayback);
  std::swap(track.automation, take.automation);
  track.controllers.clear();
  track.controllerPlayback.clear();
  track.automation.clear();
  track.recordStart = elapsedFrames;
  track.contentEndBeat = 0;
  selected = index;
  // Three ways to begin. A stopped studio starts now, from 0 in loop mode or from the current
  // position in song mode; a running song, or a loop exactly at its start, also records at once; a
  // loop elsewhere queues the track until position returns to 0.
  if (!playing) {
    track.recording = true;
    if (!songMode) position = 0;
    elapsedFrames = position;
    track.recordStart = elapsedFrames;
  } else if (songMode || position == 0) {
    track.recording = true;
  } else {
    track.queued = true;
  }
  // The take opens with each pedal's current settings at beat 0, so playback begins from the sound
  // it was recorded with. The capacity test keeps push_back from allocating.
  for (const SynthPedalDSP& pedal : track.pedals)
    if (track.automation.size() < track.automation.capacity()) track.automation.push_back({0, pedal.settings()});
  playing = true;
  prepareForPlayback(inCallback);
  return true;
}

// Keys by note stay below 2048 (channel 2, note 60 gives 316) and keys by voice start at 4096, so
// the two kinds never collide. The mask clears the top two bits, which keeps the sum positive and
// free of overflow.
std::int64_t SynthTrackStudio::noteKey(std::uint8_t channel, std::uint8_t note, std::int64_t voice, bool keyedByNote) {
  if (keyedByNote) return std::int64_t(channel) * 128 + note;
  return (voice & std::int64_t(0x3fff'ffff'ffff'ffff)) + 4096;
}

void SynthTrackStudio::handleMIDIMessage(const SynthMIDIMessage& incoming, std::uint32_t seed, std::int64_t voice,
                                         bool keyedByNote) {
  if (selected < 0 || selected >= trackCount) return;
  SynthStudioTrack& target = tracks[selected];
  // Ends the key's held note on `track`, if it holds one.
  auto release = [&](SynthStudioTrack& track, std::int64_t key) {
    for (std::size_t held = 0; held < track.pendingCount; ++held) {
      if (track.pending[held].key != key) continue;
      const SynthPendingNote ended = track.pending[held];
      track.pending[held] = track.pending[--track.pendingCount];
      if (track.notes) closePendingNote(ended, track);
      return;
    }
  };
  // A release reaches the track that recorded the note, selected or not.
  auto noteOff = [&](std::uint8_t channel, std::uint8_t note) {
    const std::int64_t key = noteKey(channel, note, voice, keyedByNote);
    for (SynthStudioTrack& track : tracks) release(track, key);
  };
  std::visit(
      [&](const auto& message) {
        using Kind = std::decay_t<decltype(message)>;
        if (message.channel > 15) return;
        if constexpr (std::is_same_v<Kind, SynthMIDIMessage::NoteOn>) {
          if (message.note > 127 || message.velocity > 127) return;
          // In MIDI a note-on with velocity 0 is a release. It is handled before the recording
          // test so that it can still end a note held past the end of its take.
          if (message.velocity == 0) {
            noteOff(message.channel, message.note);
            return;
          }
          if (!target.recording || !target.notes) return;
          const std::int64_t key = noteKey(message.channel, message.note, voice, keyedByNote);
          // The same key struck again without a release first ends its earlier note, so a key is
          // pending at most once per track.
          release(target, key);
          SynthNoteStorage& store = *target.notes;
          const std::size_t index = store.count();
          // Checked before writing: the take stops with its existing notes kept, and the new note
          // is dropped.
          if (index >= store.capacity() || index >= SynthNoteStorage::maximumNotes) {
            this->message = SynthStudioMessage::storageFull;
            stopInCallback();
            return;
          }
          // A 129th held key gives the oldest its length now.
          if (target.pendingCount == SynthStudioTrack::maximumHeldNotes) {
            const SynthPendingNote oldest = target.pending[0];
            std::move(target.pending.begin() + 1, target.pending.begin() + target.pendingCount, target.pending.begin());
            --target.pendingCount;
            closePendingNote(oldest, target);
          }
          const double beat = beatOf(position);
          store.set({beat, provisionalDuration(beat, bars), static_cast<std::uint32_t>(index + 1), seed, message.note,
                     message.velocity, message.channel, 0},
                    index);
          store.setCount(index + 1);
          // The note keeps its beat within the loop, while elapsedFrames is saved apart so that a
          // hold across the loop end is measured in full.
          target.pending[target.pendingCount++] = {key, index, elapsedFrames};
          ++target.revision;
        } else if constexpr (std::is_same_v<Kind, SynthMIDIMessage::NoteOff>) {
          if (message.note > 127) return;
          noteOff(message.channel, message.note);
        } else if constexpr (std::is_same_v<Kind, SynthMIDIMessage::ControlChange>) {
          if (message.controller > 127 || message.value > 127) return;
          // Control changes are still taken after the take has ended while a key or the pedal is
          // down; otherwise a pedal lifted just past the loop end would stay down on playback.
          if (!target.recording && target.pendingCount == 0 && target.pedalDown == 0) return;
          recordController(target, message.channel, message.controller, message.value);
          if (message.controller == 64) {
            // One bit per channel; the test for channels above 15 keeps the shift within sixteen
            // bits.
            const auto bit = static_cast<std::uint16_t>(1u << message.channel);
            target.pedalDown = message.value >= 64 ? target.pedalDown | bit : target.pedalDown & ~bit;
          }
        } else if constexpr (std::is_same_v<Kind, SynthMIDIMessage::PitchBend>) {
          if (message.value < -8192 || message.value > 8191) return;
          // Stored under number 128, just above the 0 to 127 of control changes, so bends share
          // the controller list. The remaining message kind uses 129 in the same way.
          if (target.recording) recordController(target, message.channel, 128, message.value);
        } else {
          if (message.value > 127) return;
          if (target.recording) recordController(target, message.channel, 129, message.value);
        }
      },
      incoming.value);
}

void SynthTrackStudio::recordController(SynthStudioTrack& track, std::uint8_t channel, std::uint8_t controller,
                                        std::int64_t value) {
  // Both lists are tested against their capacity, so neither the append nor the insert below can
  // reallocate on the render thread.
  if (track.controllers.size() >= SynthStudioTrack::maximumControllerEvents ||
      track.controllers.size() >= track.controllers.capacity() ||
      track.controllerPlayback.size() >= track.controllerPlayback.capacity()) {
    message = SynthStudioMessage::controllerLimit;
    stopInCallback();
    return;
  }
  // In loop mode this is the time since the take began and does not wrap. A pedal lifted half a
  // beat after an 8 beat loop is stored at 8.5 and played back at 0.5.
  const double beat = beatOf(songMode ? position : elapsedFrames - track.recordStart);
  track.controllers.push_back({beat, channel, controller, value});
  const double loop = static_cast<double>(bars) * 4;
  const SynthMIDIControllerEvent folded{songMode ? beat : std::fmod(beat, loop), channel, controller, value};
  // After every event of an equal beat: the order a stable sort gives.
  auto at = songMode ? track.controllerPlayback.end()
                     : std::ranges::upper_bound(track.controllerPlayback, folded.beat, {},
                                                &SynthMIDIControllerEvent::beat);
  track.controllerPlayback.insert(at, folded);
}

void SynthTrackStudio::closePendingNote(const SynthPendingNote& pending, SynthStudioTrack& track) {
  if (!track.notes || pending.index >= track.notes->count()) return;
  SynthTrackNote note = track.notes->note(pending.index);
  // Replaces the provisional length with the time actually held. A note at beat 7 held for 2 beats
  // moves contentEndBeat to at least 9, even if the loop has 8.
  const double held = beatOf(elapsedFrames - pending.absoluteStart);
  note.duration = held <= minimumDuration ? minimumDuration : held;
  track.notes->set(note, pending.index);
  track.contentEndBeat = std::max(track.contentEndBeat, note.beat + note.duration);
  ++track.revision;
}

void SynthTrackStudio::endTake(SynthStudioTrack& track) {
  track.recording = false;
  if (track.notes) track.notes->sortByBeat();
}

void SynthTrackStudio::scheduleEvents(SynthStudioPlayer& player) {
  const double current = beatOf(position);
  if (!playing || !(current < eventEndBeat)) return;
  // Position 0 means the loop has wrapped or playback has just begun, so the cursors go back to
  // the start for the new pass.
  if (position == 0) resetCursors();
  const double loop = static_cast<double>(bars) * 4;
  // Half a frame in beats: one frame is bpm / 2'880'000 of a beat at 48 kHz. It lets a note start
  // on the nearest frame despite rounding.
  const double halfFrame = static_cast<double>(bpm) / 5'760'000.0;
  for (int index = 0; index < trackCount; ++index) {
    SynthStudioTrack& track = tracks[index];
    if (position == 0 && track.queued) {
      track.queued = false;
      track.recording = true;
      track.recordStart = elapsedFrames;
    }
    // A track being recorded does not play itself back; its notes are heard from the live input.
    if (track.recording || track.queued) continue;
    if (track.notes) {
      const SynthNoteStorage& store = *track.notes;
      while (track.noteCursor < store.count()) {
        const SynthTrackNote& note = store.note(track.noteCursor);
        // Notes are in beat order, so the first one beyond the loop ends the search. Such notes
        // stay stored and play again if the loop is lengthened.
        if (!songMode && note.beat >= loop) break;
        double start = track.quantization.apply(note.beat);
        // A note near the end can snap to the loop end itself, a beat that position never reaches,
        // so it is held just inside.
        if (!songMode) start = std::min(start, loop - minimumDuration);
        if (start > current + halfFrame) break;
        // Advanced before the lateness test, so a skipped note is not looked at again in this
        // pass.
        ++track.noteCursor;
        // A note well under way (a seek into it) stays silent.
        if (current - start < lateNoteBeats) player.startNote(index, note);
      }
    }
    while (track.controllerCursor < track.controllerPlayback.size() &&
           track.controllerPlayback[track.controllerCursor].beat <= current) {
      const SynthMIDIControllerEvent& event = track.controllerPlayback[track.controllerCursor++];
      player.controller(index, event.channel, event.controller, event.value);
    }
    while (track.automationCursor < track.automation.size() &&
           track.automation[track.automationCursor].beat <= current) {
      const SynthPedalSettings& settings = track.automation[track.automationCursor++].settings;
      // Matching both id and kind means that points recorded for a pedal since removed or changed
      // have no effect.
      for (SynthPedalDSP& pedal : track.pedals)
        if (pedal.settings().id == settings.id && pedal.settings().kind == settings.kind) pedal.setSettings(settings);
    }
  }
}

std::pair<double, double> SynthTrackStudio::renderFrame(double liveLeft, double liveRight,
                                                        const std::array<std::pair<double, double>, trackCount>& voices) {
  // The lowest solo track wins: with tracks 1 and 3 both on solo, only track 1 is heard.
  int soloTrack = -1;
  for (int index = 0; index < trackCount && soloTrack < 0; ++index)
    if (tracks[index].solo) soloTrack = index;

  auto loopSample = [&](const SynthStudioTrack& track) -> std::pair<double, double> {
    if (!playing || !track.audio || track.queued || track.recording || position >= track.audio->frames()) return {};
    const std::int64_t frames = track.audio->frames();
    // Fades the first and last 96 frames so the seam of the loop does not click: position 0 and
    // the last frame give 0, position 48 gives 0.5.
    const double fade =
        std::min(static_cast<double>(std::min(position, frames - 1 - position)) / edgeFadeFrames, 1.0);
    const auto samples = track.audio->samples();
    return {fade * samples[2 * position], fade * samples[2 * position + 1]};
  };

  double mixLeft = 0;
  double mixRight = 0;
  for (int index = 0; index < trackCount; ++index) {
    SynthStudioTrack& track = tracks[index];
    if (playing && position == 0 && track.queued) {
      track.queued = false;
      track.recording = true;
    }
    auto [left, right] = voices[index];
    if (index == selected) {
      left += liveLeft;
      right += liveRight;
    }
    // Applied to voices and live input only. Loop audio is added after it and so passes through
    // the pedals but not this echo.
    if (track.spaceEffect) std::tie(left, right) = track.spaceEffect->process(left, right, 120, 0, true);
    if (playing && track.audio && !track.queued && position < track.audio->frames()) {
      if (track.recording) {
        const auto samples = track.audio->samples();
        // Records the live input as it came in, before echo, pedals and gain, so those can still
        // be changed when the loop plays.
        samples[2 * position] = static_cast<float>(liveLeft);
        samples[2 * position + 1] = static_cast<float>(liveRight);
        track.recordedFrames = position + 1;
        // Audio takes end on the last frame of their buffer, so a take fills it once and is not
        // overdubbed on the next pass.
        if (position == track.audio->frames() - 1) track.recording = false;
      } else {
        const auto [loopLeft, loopRight] = loopSample(track);
        left += loopLeft;
        right += loopRight;
      }
    }
    for (SynthPedalDSP& pedal : track.pedals) {
      const auto& sidechainTrack = pedal.settings().sidechainTrack;
      if (sidechainTrack && *sidechainTrack >= 0 && *sidechainTrack < trackCount) {
        const auto key = static_cast<int>(*sidechainTrack);
        // The key level is taken from the source track's voices, live input and loop before
        // effects and gain. A muted track can therefore still drive the pedal, and track order
        // makes no difference.
        auto [keyLeft, keyRight] = voices[key];
        if (key == selected) {
          keyLeft += liveLeft;
          keyRight += liveRight;
        }
        const auto [loopLeft, loopRight] = loopSample(tracks[key]);
        const double level = std::max(std::abs(keyLeft + loopLeft), std::abs(keyRight + loopRight));
        std::tie(left, right) = pedal.process(left, right, static_cast<double>(bpm), level, false);
      } else {
        std::tie(left, right) = pedal.process(left, right, static_cast<double>(bpm), 0, true);
      }
    }
    const bool heard = !track.muted && (soloTrack < 0 || soloTrack == index);
    const double targetGain = heard ? track.gain : 0.0;
    // Mute, solo and gain changes all glide through this one value, which avoids clicks.
    track.smoothedGain += (targetGain - track.smoothedGain) * gainSmoothing;
    mixLeft += left * track.smoothedGain;
    mixRight += right * track.smoothedGain;
  }

  // While stopped, live input still passes through the effects and gains, but the clock stands
  // still.
  if (!playing) return {mixLeft, mixRight};
  if (metronome) {
    const double framesPerBeat = 2'880'000.0 / static_cast<double>(bpm);
    const auto beat = static_cast<std::int64_t>(static_cast<double>(position) / framesPerBeat);
    const double offset = static_cast<double>(position) - framesPerBeat * static_cast<double>(beat);
    // The click lasts 864 frames, 18 ms at 48 kHz, and has decayed to under half a percent by
    // then. The first beat of four is pitched higher. It is added after the track gains, so mute
    // and solo do not affect it.
    if (offset < 864) {
      const double frequency = beat % 4 == 0 ? 1'320.0 : 880.0;
      const double click =
          std::sin(frequency * 2 * offset * std::numbers::pi / sampleRate) * std::exp(offset / -160.0) * 0.09;
      mixLeft += click;
      mixRight += click;
    }
  }
  ++elapsedFrames;
  if (!songMode) {
    // At least 1, because it is the divisor of the wrap below.
    const std::int64_t length = std::max<std::int64_t>(loopFrames(), 1);
    // On the last frame of the loop note takes end, before position wraps, so they play from the
    // next pass on. Their content counts as at least the whole loop, even when the last note ends
    // early.
    if (position == length - 1) {
      for (SynthStudioTrack& track : tracks) {
        if (!track.notes || !track.recording) continue;
        endTake(track);
        track.contentEndBeat = std::max(track.contentEndBeat, static_cast<double>(bars) * 4);
      }
    }
    position = (position + 1) % length;
  } else {
    ++position;
    const double now = beatOf(position);
    bool takeRuns = false;
    for (SynthStudioTrack& track : tracks) {
      // The end moves along with a running take, so silence while recording still counts towards
      // the song's length.
      if (track.recording) track.contentEndBeat = std::max(track.contentEndBeat, now);
      if (track.notes && (track.recording || track.queued)) takeRuns = true;
    }
    // Leaves 16 beats after the content for sounds to ring out: content ending at beat 32 stops
    // just past beat 48. Position is not reset here; togglePlayback rewinds on seeing
    // completedNaturally.
    if (!takeRuns && now > lengthBeats() + 16) {
      playing = false;
      completedNaturally = true;
    }
  }
  return {mixLeft, mixRight};
}

// Moving out of a slot leaves it null, which frees it for the next stop in a callback. Building
// the vector allocates, unlike moveRetired.
std::vector<std::shared_ptr<SynthNoteStorage>> SynthTrackStudio::takeRetiredNotes() {
  std::vector<std::shared_ptr<SynthNoteStorage>> taken;
  for (auto& slot : retiredNotes_)
    if (slot) taken.push_back(std::move(slot));
  return taken;
}

// Fills only the capacity the caller has reserved, so it does not allocate. What does not fit
// stays in its slot for a later call.
void SynthTrackStudio::moveRetired(std::vector<std::shared_ptr<SynthNoteStorage>>& notes,
                                   std::vector<std::shared_ptr<SynthLoopAudio>>& audio) {
  for (auto& slot : retiredNotes_)
    if (slot && notes.size() < notes.capacity()) notes.push_back(std::move(slot));
  for (auto& slot : retiredAudio_)
    if (slot && audio.size() < audio.capacity()) audio.push_back(std::move(slot));
}

std::vector<std::shared_ptr<SynthLoopAudio>> SynthTrackStudio::takeRetiredAudio() {
  std::vector<std::shared_ptr<SynthLoopAudio>> taken;
  for (auto& slot : retiredAudio_)
    if (slot) taken.push_back(std::move(slot));
  return taken;
}

}  // namespace Orvanta
