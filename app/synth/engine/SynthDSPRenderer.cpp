/*
 * Turns MIDI messages, generated notes and studio notes into voices, and takes in prepared sounds,
 * imprints and studio edits while they sound. Messages come in through receive(), are checked,
 * offered to the note generator and then routed by play(); studio playback calls noteOn()
 * directly. New objects are swapped or moved in, and what they displace goes to retire() for the
 * owner to free. Voices hold plain pointers to design runtimes and textures, so each swap must
 * repoint or drop the voices concerned before the old object is retired. The state the outside
 * reads is copied into readout_.
 */
#include "app/synth/engine/SynthDSPRenderer.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "app/synth/dsp/SynthSine.h"

namespace Orvanta {

namespace {

// The enum value of the instrument is the row number, so the rows must keep the order of
// SynthInstrument. The array is sized by hand: a row left out at the end would still compile and
// read as zeros.
constexpr std::array<SynthInstrumentEnvelope, 22> instrumentEnvelopes{{
    {0.006, 0.9, 0.16, 1.15},  {0.18, 0.7, 0.72, 0.85},   {0.3, 0.9, 0.72, 1.35},    {0.003, 0.3, 0.04, 0.3},
    {0.006, 0.22, 0.76, 0.12}, {0.003, 0.42, 0.06, 0.24}, {0.004, 0.75, 0.18, 0.48}, {0.22, 0.8, 0.72, 1.05},
    {0.018, 0.35, 0.74, 0.2},  {0.025, 0.25, 0.9, 0.18},  {0.025, 1.1, 0.14, 1.4},   {0.002, 3.4, 0.09, 0.28},
    {0.003, 2.2, 0.2, 0.55},   {0.002, 1.5, 0.07, 0.4},   {0.004, 2.8, 0.25, 1.2},   {0.17, 0.75, 0.82, 0.38},
    {0.045, 0.45, 0.78, 0.22}, {0.003, 1.8, 0.28, 1.05},  {0.045, 0.3, 0.86, 0.18},  {0.035, 0.25, 0.82, 0.16},
    {0.006, 1.2, 0.2, 0.28},   {0.002, 0.75, 0.12, 0.6},
}};

// Null means that the voice has no runtime or that its design leaves synthesis off;
// prepareEnvelope() and release() then fall back on the instrument's row in the table.
const SynthSynthesisSettings* enabledSynthesis(const SynthVoice& voice) {
  if (voice.designRuntime == nullptr) return nullptr;
  const auto& synthesis = voice.designRuntime->design().synthesis;
  return synthesis.enabled ? &synthesis : nullptr;
}

// Finished counts as releasing too, so that release() cannot send a voice that has ended back into
// its release stage.
bool isReleasing(const SynthVoice& voice) {
  return voice.stage == SynthEnvelopeStage::release || voice.stage == SynthEnvelopeStage::finished;
}

// Validation of a live message: what the renderer accepts, with a note-on
// of velocity 0 turned into a note-off.
std::optional<SynthMIDIMessage> validatedLiveMessage(const SynthMIDIMessage& message) {
  // The lambda is compiled once for each message kind, and `if constexpr` keeps only the range
  // check that fits its fields. An empty result means the message is dropped whole; values are not
  // clamped into range.
  return std::visit(
      [](const auto& m) -> std::optional<SynthMIDIMessage> {
        using M = std::decay_t<decltype(m)>;
        if (m.channel > 15) return std::nullopt;
        if constexpr (std::is_same_v<M, SynthMIDIMessage::NoteOn>) {
          if (m.note > 127 || m.velocity > 127) return std::nullopt;
          if (m.velocity == 0) return SynthMIDIMessage::noteOff(m.channel, m.note, 0);
        } else if constexpr (std::is_same_v<M, SynthMIDIMessage::NoteOff>) {
          if (m.note > 127 || m.velocity > 127) return std::nullopt;
        } else if constexpr (std::is_same_v<M, SynthMIDIMessage::ControlChange>) {
          if (m.controller > 127 || m.value > 127) return std::nullopt;
        } else if constexpr (std::is_same_v<M, SynthMIDIMessage::PitchBend>) {
          // The 14-bit bend range centred on 0. play() divides by 8192, so the lowest value gives
          // exactly -1 before scaling and the highest just under 1.
          if (m.value < -8192 || m.value > 8191) return std::nullopt;
        } else {
          if (m.value > 127) return std::nullopt;
        }
        return SynthMIDIMessage{m};
      },
      message.value);
}

}  // namespace

SynthParameters defaultSynthParameters() {
  SynthParameters parameters;
  parameters.instrument = SynthInstrument::aetherGlass;
  parameters.tuningCents = 0;
  parameters.brightness = 0.62;
  parameters.texture = 0.48;
  parameters.motion = 0.38;
  parameters.space = 0.58;
  parameters.masterGain = 0.72;
  return parameters;
}

// The index is not checked, so the instrument must be one of the table's 22. The reference points
// into a constant table and stays valid for the whole run.
const SynthInstrumentEnvelope& envelopeOf(SynthInstrument instrument) {
  return instrumentEnvelopes[static_cast<std::size_t>(instrument)];
}

// sound_ is set from the start and install() ignores null, so the other methods use it without a
// check. The reserve matches the cap noteOn() enforces, which keeps its push_back from allocating.
SynthDSPRenderer::SynthDSPRenderer() : sound_(std::make_unique<SynthSoundInstall>()) { voices_.reserve(maximumVoices); }

SynthDSPRenderer::~SynthDSPRenderer() = default;

// Takes ownership without destroying anything, so it can be called where freeing is not allowed.
// Null is accepted, which lets callers pass on whatever they displaced without testing it first.
void SynthDSPRenderer::retire(std::unique_ptr<SynthRenderObject> object) {
  if (!object) return;
  assert(retiredCount_ < retiredCapacity && "the renderer's owner drains retired objects after every step");
  if (retiredCount_ == retiredCapacity) {
    // Never reached when the owner drains; keeping the object beats freeing
    // it here.
    object.release();
    return;
  }
  retired_[retiredCount_++] = std::move(object);
}

// The weight of a voice in the designed voice budget: 0 without a design, 3 with one, 4 when the
// design's source has an articulation. Drum voices have no runtime and so cost nothing.
int SynthDSPRenderer::designedCost(const SynthDesignRuntime* runtime) const {
  if (runtime == nullptr) return 0;
  const auto& source = runtime->design().source;
  return source && source->articulation ? 4 : 3;
}

// The checks run in this order so that the generator only sees messages within range. When its
// handle() returns true the message is taken: it neither sounds nor reaches the studio's take from
// here.
void SynthDSPRenderer::receive(const SynthMIDIMessage& message) {
  if (!acceptsInput_) return;
  const auto valid = validatedLiveMessage(message);
  if (!valid) return;
  if (auto* generator = sound_->noteGenerator.get(); generator && generator->handle(*valid, sampleRate_)) return;
  play(*valid);
}

void SynthDSPRenderer::play(const SynthMIDIMessage& message, std::optional<std::uint64_t> scoreVoiceID,
                            std::optional<int> trackID, bool recordIntoStudio,
                            std::optional<std::uint64_t> generatedID) {
  // Read before trackID is filled in below. Taken afterwards, a live note routed to the selected
  // track would look like a studio one, and the recording step at the end would skip it.
  const bool live = !trackID;
  // Live playing belongs to the selected track while the studio takes input:
  // its voices and pedal are the track's, so the studio's releases reach them.
  // A score's notes too, so that its pedal, routed alike, holds them.
  if (live && studio_.midiEnabled && studio_.selected >= 0 &&
      studio_.selected < SynthTrackStudio::trackCount)
    trackID = studio_.selected;
  // Built after the routing, so pedal, bend and pressure are stored under the same key that the
  // voices of that track and channel give.
  const std::uint8_t key = channelKey(std::visit([](const auto& m) { return m.channel; }, message.value), trackID);
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, SynthMIDIMessage::NoteOn>) {
          // The seed moves before the note starts, so the voice and the studio call at the end of
          // this method get the same value. The multiplication is meant to wrap.
          drumSeed_ = drumSeed_ * 1'664'525u + 1'013'904'223u;
          noteOn(m, scoreVoiceID, trackID, generatedID);
        } else if constexpr (std::is_same_v<M, SynthMIDIMessage::NoteOff>) {
          noteOff(m, trackID);
        } else if constexpr (std::is_same_v<M, SynthMIDIMessage::ControlChange>) {
          controlChange(key, m.controller, m.value);
        } else if constexpr (std::is_same_v<M, SynthMIDIMessage::PitchBend>) {
          // Stored in semitones, two at full bend: 4096 gives 4096 / 8192 * 2 = 1. noteOn() adds
          // it straight to the note number.
          pitchBend_[key] = m.value / 8192.0 * 2;
        } else {
          pressure_[key] = m.value / 127.0;
        }
      },
      message.value);
  // Live playing belongs to the selected track, whose take records it.
  if (recordIntoStudio && live && studio_.midiEnabled) {
    // A score id goes before a generated one. A note played by hand has neither: it is passed on
    // as id 0 with the last argument true, which tells it apart from a real id of 0.
    const std::optional<std::uint64_t> voice = scoreVoiceID ? scoreVoiceID : generatedID;
    studio_.handleMIDIMessage(message, drumSeed_, static_cast<std::int64_t>(voice.value_or(0)), !voice);
  }
}

void SynthDSPRenderer::StudioPlayer::startNote(int track, const SynthTrackNote& note) {
  // Every note-on moves the drum seed, a studio note's too (it plays its own).
  renderer.drumSeed_ = renderer.drumSeed_ * 1'664'525u + 1'013'904'223u;
  // Calls noteOn() rather than play(), so a note the studio plays back is not recorded again. The
  // pointer to the note makes noteOn() use the note's own seed and duration.
  renderer.noteOn({note.channel, note.pitch, note.velocity}, {}, track, {}, &note);
}

void SynthDSPRenderer::StudioPlayer::controller(int track, std::uint8_t channel, std::uint8_t controller,
                                                std::int64_t value) {
  // Clamped before narrowing, since a plain cast would wrap 256 to 0. Pitch bend below uses the
  // unclamped value instead: this clamp would turn a bend of -4096 into 0.
  const auto clamped = static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255));
  // Numbers 128 and 129 lie above the MIDI controller range and carry pitch bend and channel
  // pressure in the same event list. The false passed to play() keeps played-back controllers out
  // of the take.
  if (controller == 128) {
    renderer.play(SynthMIDIMessage::pitchBend(channel, static_cast<int>(std::clamp<std::int64_t>(value, -8192, 8191))),
                  {}, track, false);
  } else if (controller == 129) {
    renderer.play(SynthMIDIMessage::channelPressure(channel, clamped), {}, track, false);
  } else {
    renderer.play(SynthMIDIMessage::controlChange(channel, controller, clamped), {}, track, false);
  }
}

// Goes through all voices without stopping at the first match, so stacked voices of one note end
// together. The track must match as well: an empty trackID equals only another empty one, so a
// voice on a track is left alone by a note-off without one.
void SynthDSPRenderer::noteOff(const SynthMIDIMessage::NoteOff& off, std::optional<int> trackID) {
  const std::uint8_t key = channelKey(off.channel, trackID);
  for (auto& voice : voices_) {
    if (voice.note != off.note || voice.channel != off.channel || voice.trackID != trackID || !voice.isLive()) {
      continue;
    }
    // With the pedal down the voice is only marked; controlChange() releases the marked ones when
    // the pedal comes up.
    if (sustain_[key]) {
      voice.isSustained = true;
    } else {
      release(voice);
    }
  }
}

void SynthDSPRenderer::controlChange(std::uint8_t key, std::uint8_t controller, std::uint8_t value) {
  switch (controller) {
    case 1: modulation_[key] = value / 127.0; break;
    case 64:
      // The pedal is a switch at the middle of the range: 64 holds, 63 lifts. Lifting releases
      // only voices whose note-off came while it was down; keys still held sound on.
      if (value >= 64) {
        sustain_[key] = true;
      } else {
        sustain_[key] = false;
        for (auto& voice : voices_) {
          if (channelKey(voice) == key && voice.isSustained) {
            voice.isSustained = false;
            release(voice);
          }
        }
      }
      break;
    // Removes the voices of this key at once, drums included, with no release stage. Controller
    // 123 below lets them fade through release() instead, which leaves drums to ring out.
    case 120:
      sustain_[key] = false;
      std::erase_if(voices_, [&](const SynthVoice& voice) { return channelKey(voice) == key; });
      break;
    case 123:
      sustain_[key] = false;
      for (auto& voice : voices_) {
        if (channelKey(voice) == key) {
          voice.isSustained = false;
          release(voice);
        }
      }
      break;
    default: break;
  }
}

// Picks the voice that will be missed least: a releasing one first, then the lowest envelope, then
// the smallest age number, which is the oldest. A releasing voice at 0.9 thus goes before a held
// one at 0.2. With no candidate it returns voices_.size().
std::size_t SynthDSPRenderer::stealVictim(bool designedOnly) const {
  std::optional<std::size_t> victim;
  for (std::size_t index = 0; index < voices_.size(); ++index) {
    const auto& voice = voices_[index];
    if (designedOnly && voice.designRuntime == nullptr) continue;
    if (!victim) {
      victim = index;
      continue;
    }
    const auto& best = voices_[*victim];
    const bool releasing = voice.stage == SynthEnvelopeStage::release;
    const bool bestReleasing = best.stage == SynthEnvelopeStage::release;
    if (releasing != bestReleasing) {
      if (releasing) victim = index;
      continue;
    }
    if (voice.envelope != best.envelope) {
      if (voice.envelope < best.envelope) victim = index;
      continue;
    }
    if (voice.age < best.age) victim = index;
  }
  return victim.value_or(voices_.size());
}

// An index equal to the size does nothing, so stealVictim()'s answer for "none" can be passed in
// directly. Erasing moves the later voices down one place, so indices and references to them must
// not be kept across this call.
void SynthDSPRenderer::removeVoice(std::size_t index) {
  if (index < voices_.size()) voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(index));
}

// `cost` is the weight of the voice about to start, or 0 to check only those already sounding. Two
// designed voices at 3 and a new one at 4 make 10, and voices go until the sum fits
// designedVoiceBudget.
void SynthDSPRenderer::enforceDesignedVoiceBudget(int cost) {
  int sum = cost;
  for (const auto& voice : voices_) sum += designedCost(voice.designRuntime);
  while (sum > designedVoiceBudget) {
    const std::size_t victim = stealVictim(true);
    // No designed voice is left to remove. Without this exit a new voice dearer than the whole
    // budget would loop forever.
    if (victim == voices_.size()) break;
    sum -= designedCost(voices_[victim].designRuntime);
    removeVoice(victim);
  }
}

// First makes room (designed budget, total cap, drum cap), then builds the voice locally and adds
// it last. The references and indices used on the way are therefore never upset by a growing list.
void SynthDSPRenderer::noteOn(const SynthMIDIMessage::NoteOn& on, std::optional<std::uint64_t> scoreVoiceID,
                              std::optional<int> trackID, std::optional<std::uint64_t> generatedID,
                              const SynthTrackNote* studioNote) {
  const std::uint32_t seed = studioNote ? studioNote->seed : drumSeed_;
  // A studio note plays its track's sound; live playing, once the studio
  // takes input, the selected track's drum kit when it has one.
  const SynthStudioTrack* track = nullptr;
  // track stays null for a missing or out-of-range number, and the drum, texture and tuning
  // choices below test for that.
  if (trackID && *trackID >= 0 && *trackID < SynthTrackStudio::trackCount) {
    track = &studio_.tracks[static_cast<std::size_t>(*trackID)];
  }
  ++ageCounter_;
  // When full, the oldest event is shifted out so that the list stays in order of age, newest
  // last.
  if (recentCount_ == recentEventCount) {
    std::move(recent_.begin() + 1, recent_.end(), recent_.begin());
    --recentCount_;
  }
  recent_[recentCount_++] = SynthNoteVisualEvent{ageCounter_, on.note, on.velocity / 127.0};

  // A key struck again releases the earlier voice of the same note, channel and track instead of
  // stacking on it. Voices of a score and of studio playback are spared, so playing along does not
  // cut them short.
  if (!scoreVoiceID && !generatedID && !studioNote) {
    for (auto& voice : voices_) {
      if (voice.note == on.note && voice.channel == on.channel && voice.trackID == trackID && !voice.scoreVoiceID &&
          !voice.isStudioPlayback) {
        release(voice);
      }
    }
  }

  const bool isDrum = track != nullptr && track->instrumentID == QLatin1StringView("drumKit");
  // Live playing takes the live sound (the selected track's, mirrored); a
  // studio note its own track's design, whichever track is selected.
  const bool tracksRuntime = !isDrum && studioNote && track != nullptr;
  SynthDesignRuntime* runtime = isDrum ? nullptr : tracksRuntime ? track->designRuntime.get() : sound_->runtime.get();
  // The budget comes first because removing a designed voice may already free a place under the
  // total cap. Removing one more at the cap leaves at most maximumVoices - 1, so the voice added
  // at the end always fits the reserved room.
  enforceDesignedVoiceBudget(designedCost(runtime));
  if (voices_.size() >= maximumVoices) removeVoice(stealVictim(false));

  if (isDrum) {
    // Notes 42 and 46 silence each other, and themselves, on the same channel and track. They are
    // erased outright because release() does nothing for drums, and before the count below so that
    // they do not use up drum places.
    if (on.note == 42 || on.note == 46) {
      std::erase_if(voices_, [&](const SynthVoice& voice) {
        return voice.drum && voice.channel == on.channel && voice.trackID == trackID &&
               (voice.note == 42 || voice.note == 46);
      });
    }
    const auto drums = static_cast<std::size_t>(
        std::count_if(voices_.begin(), voices_.end(), [](const SynthVoice& voice) { return voice.drum.has_value(); }));
    // Drums have a cap of their own: the quietest goes, and of equally quiet ones the oldest. The
    // stage plays no part, since release() never puts a drum into its release stage.
    if (drums >= maximumDrumVoices) {
      std::optional<std::size_t> quietest;
      for (std::size_t index = 0; index < voices_.size(); ++index) {
        if (!voices_[index].drum) continue;
        if (!quietest || voices_[index].envelope < voices_[*quietest].envelope ||
            (voices_[index].envelope == voices_[*quietest].envelope && voices_[index].age < voices_[*quietest].age)) {
          quietest = index;
        }
      }
      if (quietest) removeVoice(*quietest);
    }
  }

  const SynthParameters& sound = sound_->parameters;
  SynthVoice voice;
  voice.note = on.note;
  voice.channel = on.channel;
  voice.velocity = on.velocity / 127.0;
  voice.age = ageCounter_;
  voice.instrument = studioNote ? track->sound.instrument : sound.instrument;
  if (studioNote) {
    voice.isStudioPlayback = true;
    // The length in beats becomes frames: half a beat at 120 bpm and 48,000 Hz is 48,000 * 0.5 *
    // 60 / 120 = 12,000. The lower bound of 1 gives even a zero-length note one frame.
    voice.gateFrames = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(sampleRate_ * studioNote->duration * 60.0 / static_cast<double>(studio_.bpm)));
  }
  // A score can name an instrument for each of its voices; an id it does not list keeps the
  // instrument chosen above.
  if (scoreVoiceID && performance_) {
    const auto& instruments = performance_->performance.instruments;
    if (const auto found = instruments.find(*scoreVoiceID); found != instruments.end()) {
      voice.instrument = found->second;
    }
  }
  voice.scoreVoiceID = scoreVoiceID;
  // The table holds 24 weights a note, lowest note first, and is used only when the whole row is
  // there: note 60 reads entries 1440 to 1463 and so needs at least 1464.
  if (!isDrum && imprint_ && imprint_->table.size() >= static_cast<std::size_t>(on.note + 1) * 24) {
    std::copy_n(imprint_->table.begin() + on.note * 24, 24, voice.imprintHarmonics.begin());
    voice.imprintCount = 24;
  }
  voice.trackID = trackID;
  // Not a frame count: notes from outside studio playback have no length known in advance and wait
  // for a note-off or another event to end them.
  if (!studioNote) voice.gateFrames = -1;
  if (isDrum) {
    const double v = std::clamp(track->drumVariation, 0.0, 1.0);
    // Each half of the seed maps 0...65535 onto -1...1 and is scaled by the track's variation. At
    // variation 0 both are 0, so the pitch, decay and level scales below are exactly 1 and every
    // hit is alike.
    const double r0 = ((seed >> 16) / 32767.5 - 1) * v;
    const double r1 = ((seed & 0xFFFF) / 32767.5 - 1) * v;
    SynthDrumVoice drum;
    drum.kind = synthDrumKind(on.note);
    // Without variation the noise starts from one fixed value, so that repeated hits sound the
    // same. Otherwise seeds 0 and 1 both become 1, so the start value is never 0.
    drum.noise = v == 0 ? 0x6D2B79F5u : (seed <= 1 ? 1u : seed);
    // The low half of the seed moves pitch and level together: at full variation r1 = 1 gives
    // 2^0.1, about 1.07 times the pitch, and 1.12 times the level. The high half moves the decay
    // on its own.
    drum.pitchScale = std::exp2(0.1 * r1);
    drum.decayScale = 1 + 0.24 * r0;
    drum.levelScale = 1 + 0.12 * r1;
    drum.style = track->drumStyle;
    drum.recipe = SynthDrumRecipe::make(drum.kind, drum.style, track->drumKitSeed);
    voice.drum = drum;
  }
  // A plain pointer, not owned. tracksRuntime on the next line says who keeps it current:
  // followTrackRuntimes() when true, the sound's install() when false.
  voice.designRuntime = runtime;
  voice.tracksRuntime = tracksRuntime;
  voice.generatedID = generatedID;
  if (!isDrum && track != nullptr && track->micTexture && track->instrumentID == QLatin1StringView("micSample")) {
    voice.texture = track->micTexture.get();
  }
  const std::uint8_t key = channelKey(on.channel, trackID);

  // In a mono design the new voice takes over from those of its track that are not yet releasing.
  // It remembers their phase step as the start of its glide; when there are several, the last in
  // the list decides.
  if (runtime != nullptr && runtime->design().synthesis.mono) {
    const bool legato = runtime->design().synthesis.legato;
    for (auto& old : voices_) {
      if (old.trackID != trackID || old.stage == SynthEnvelopeStage::release ||
          old.stage == SynthEnvelopeStage::finished) {
        continue;
      }
      voice.glideStep = old.phaseStep;
      if (legato) {
        // Level and stage must be copied before release(old) changes the stage, or a legato note
        // would start out releasing. prepareEnvelope() later sets only the sustain level and the
        // steps, so the copied level stands.
        voice.envelope = old.envelope;
        voice.stage = old.stage;
      }
      release(old);
    }
  }
  // The curve pushes soft notes further down: velocity 64 is about 0.50 of full scale and gives a
  // gain of about 0.40.
  voice.velocityGain = std::pow(voice.velocity, 1.35);
  if (runtime != nullptr) {
    const auto& sample = runtime->design().sample;
    // fusionStep is the playback speed of a 48,000 Hz sample at the renderer's rate. With key
    // tracking, root 60 and no tuning or bend, note 72 at 48,000 Hz gives 2; without it the note
    // and the bend change nothing and only the tuning counts.
    double semitones = sample.tuning;
    if (sample.keyTracking) semitones += (on.note - static_cast<double>(sample.root)) + pitchBend_[key];
    voice.fusionStep = (48'000 / sampleRate_) * std::exp2(semitones / 12);
  }
  const double tuningCents = voice.trackID && track != nullptr ? track->sound.tuningCents : sound.tuningCents;
  // Cycles per frame in equal temperament around note 69 = 440 Hz; 100 cents of tuning count as
  // one note. At 48,000 Hz without bend or tuning note 69 gives 440 / 48,000, about 0.00917.
  voice.phaseStep = 440 * std::exp2((pitchBend_[key] + on.note - 69 + tuningCents / 100) / 12) / sampleRate_;
  // Needs voice.instrument and voice.designRuntime, so it must come after both are set.
  prepareEnvelope(voice);
  // The rate doubles every 36 notes: 0.11 at note 24, 0.22 at note 60 and 0.44 at note 96, so high
  // notes die away sooner.
  voice.pianoDecayRate = 0.22 * std::exp2((on.note - 60) / 36.0);
  // Note 60 sits at angle 0 and the angle grows by 1/60 radian a note. It stops at 0.65 either
  // way, reached at notes 21 and 99, so notes beyond those move no further out.
  synthSineAndCosine(std::clamp((on.note - 60) / 60.0, -0.65, 0.65), voice.panSine, voice.panCosine);
  voices_.push_back(voice);
}

// Calling it twice is harmless: a voice already releasing keeps its first rate. Drums are left
// alone and ring out, so whoever must silence them has to erase them.
void SynthDSPRenderer::release(SynthVoice& voice) const {
  if (isReleasing(voice) || voice.drum) return;
  const auto* synthesis = enabledSynthesis(voice);
  const double seconds = synthesis ? synthesis->release : envelopeOf(voice.instrument).releaseSeconds;
  voice.stage = SynthEnvelopeStage::release;
  // Worked out from the present level, so that a half-risen note still takes the whole release
  // time: 0.5 over 0.2 s at 48,000 Hz is 0.5 / 9,600 a frame. The floor keeps the rate above 0 for
  // a voice released at level 0.
  voice.releaseRate = std::max(voice.envelope / (seconds * sampleRate_), 0.000001);
}

void SynthDSPRenderer::prepareEnvelope(SynthVoice& voice) const {
  const auto* synthesis = enabledSynthesis(voice);
  const auto& envelope = envelopeOf(voice.instrument);
  const double a = synthesis ? synthesis->attack : envelope.attackSeconds;
  const double d = synthesis ? synthesis->decay : envelope.decaySeconds;
  voice.sustainLevel = synthesis ? synthesis->sustain : envelope.sustainLevel;
  // Times under one frame count as one frame, so a time of 0 gives a step of 1 and not a division
  // by zero. The decay step covers only the way from 1 down to the sustain level.
  voice.attackStep = 1 / std::max(a * sampleRate_, 1.0);
  voice.decayStep = (1 - voice.sustainLevel) / std::max(d * sampleRate_, 1.0);
}

// Matching drums are erased because release() would skip them. The pedals of all keys are cleared,
// not just those of the matching voices. The second parameter is unnamed and has no effect.
void SynthDSPRenderer::releaseVoicesWhere(auto&& matches, bool) {
  std::erase_if(voices_, [&](const SynthVoice& voice) { return voice.drum && matches(voice); });
  for (auto& voice : voices_) {
    if (matches(voice)) release(voice);
  }
  sustain_.fill(false);
}

// The completed id in the readout is left as it was: stopping is not reported as finishing. Unlike
// cancelPerformance(), it also resets the note generator and cuts drums short.
void SynthDSPRenderer::stopPerformance() {
  if (sound_->noteGenerator) sound_->noteGenerator->reset();
  if (performance_) retire(std::move(performance_));
  readout_.performanceID = QUuid();
  releaseVoicesWhere([](const SynthVoice&) { return true; }, false);
}

// Catches live notes as well as playback, since play() gives live notes the selected track's
// number while the studio takes input.
void SynthDSPRenderer::releaseStudioVoices() {
  if (sound_->noteGenerator) sound_->noteGenerator->reset();
  releaseVoicesWhere([](const SynthVoice& voice) { return voice.trackID.has_value(); }, false);
}

// The caller brings empty containers with room reserved, and this fills them with memory that idle
// effects can spare. If the renderer is not idle, the containers go back as they came.
void SynthDSPRenderer::trimIdleEffectMemory(std::unique_ptr<SynthEffectMemory> memory) {
  // A playing studio is not idle, even in a silent stretch of its song.
  if (!studio_.playing && voices_.empty() && readout_.energy < 0.0001) {
    if (memory) {
      // The tracks' effects (the selected track plays live through those in
      // use) and the echoes of the tracks that are not selected.
      for (std::size_t index = 0; index < studio_.tracks.size(); ++index) {
        SynthStudioTrack& track = studio_.tracks[index];
        const bool selected = static_cast<int>(index) == studio_.selected;
        auto& lines = memory->trackLines[index];
        for (SynthPedalDSP& effect : track.pedals) {
          if (lines.size() == lines.capacity()) break;
          // On the selected track only bypassed effects give up their line, since live playing
          // passes through the others. Room is checked before asking: a released line must have
          // somewhere to go.
          if (selected && !effect.settings().bypassed) continue;
          if (auto line = effect.releaseIdleDelay(); !line.empty()) lines.push_back(std::move(line));
        }
        // Swapping with an empty slot takes the echo off the track without freeing it. An echo
        // still ringing stays, and an occupied slot is left alone, as the swap would put its old
        // content on the track.
        if (!selected && track.spaceEffect && !track.spaceEffect->isRinging() && !memory->spaceEffects[index])
          std::swap(track.spaceEffect, memory->spaceEffects[index]);
      }
      for (auto& effect : sound_->effects) {
        // The reserved room bounds what is taken: pushing never allocates.
        if (memory->lines.size() == memory->lines.capacity()) break;
        if (!effect.settings().bypassed) continue;
        if (auto line = effect.releaseIdleDelay(); !line.empty()) memory->lines.push_back(std::move(line));
      }
    }
    voices_.clear();
    recentCount_ = 0;
  }
  retire(std::move(memory));
}

// Returns voices, controllers and the echo's running values to their start, while sounds, tracks
// and installed objects stay. Clearing the list keeps its reserved room for later notes.
void SynthDSPRenderer::clearRuntimeState() {
  voices_.clear();
  sustain_.fill(false);
  pitchBend_.fill(0);
  modulation_.fill(0);
  pressure_.fill(0);
  delayToneLeft_ = delayToneRight_ = smoothedGain_ = 0;
  delayIndex_ = 0;
  previousEnergy_ = 0;
  recentCount_ = 0;
  // Carried over the reset of the readout, so that a performance which completed before the
  // silence can still be seen as completed.
  const QUuid completed = readout_.completedPerformanceID;
  readout_ = SynthRendererReadout{};
  readout_.completedPerformanceID = completed;
  // The studio's tracks outlive the silence: its status is read from here.
  publishStudio();
}

// Switching off hands over the performance and the delay lines and clears the running state.
// Switching on needs delay lines, held already or brought along; without them input stays off.
void SynthDSPRenderer::setAcceptsInput(bool accepts, std::unique_ptr<SynthDelayLines> lines) {
  if (!accepts) {
    acceptsInput_ = false;
    if (sound_->noteGenerator) sound_->noteGenerator->reset();
    if (performance_) retire(std::move(performance_));
    if (delay_) retire(std::move(delay_));
    retire(std::move(lines));
    // The song does not resume where it was; what the stop drops waits in
    // the studio's retired slots.
    studio_.stopInCallback();
    clearRuntimeState();
    return;
  }
  if (!delay_ && lines) {
    // Zeroed before use, so nothing left in the buffers can sound as an echo. Lines brought while
    // some are already held go straight back.
    std::fill(lines->left.begin(), lines->left.end(), 0.0f);
    std::fill(lines->right.begin(), lines->right.end(), 0.0f);
    delay_ = std::move(lines);
  } else {
    retire(std::move(lines));
  }
  if (acceptsInput_ || !delay_) return;
  acceptsInput_ = true;
  readout_.acceptsInput = true;
}

// For each place in the next chain, finds the running pedal of the same id and kind, or nothing
// for a new one. Running A, B, C and next C, A, D give 2, 0, none. Each pedal is taken once, so
// duplicates pair up in order.
std::vector<std::optional<std::size_t>> synthPedalSources(const SynthPedalChain& running, const SynthPedalChain& next) {
  std::vector<std::optional<std::size_t>> sources(next.size());
  std::vector<bool> taken(running.size());
  for (std::size_t index = 0; index < next.size(); ++index) {
    for (std::size_t old = 0; old < running.size(); ++old) {
      if (taken[old] || running[old] != next[index]) continue;
      taken[old] = true;
      sources[index] = old;
      break;
    }
  }
  return sources;
}

SynthPedalChain synthPedalChain(const std::vector<SynthPedalSettings>& effects) {
  SynthPedalChain chain;
  for (const auto& effect : effects) chain.emplace_back(effect.id, effect.kind);
  return chain;
}

namespace {

// One effect, whatever its settings: the same id and kind.
bool isSameEffect(const SynthPedalSettings& a, const SynthPedalSettings& b) { return a.id == b.id && a.kind == b.kind; }

// Swaps each running pedal `sources` names into its new place, where it
// takes the settings made for that place; the stand-ins it leaves go back
// in `running`. A source that no longer matches keeps the new pedal.
void continueRunningPedals(std::vector<SynthPedalDSP>& chain, std::vector<SynthPedalDSP>& running,
                           const std::vector<std::optional<std::size_t>>& sources) {
  for (std::size_t index = 0; index < chain.size() && index < sources.size(); ++index) {
    if (!sources[index] || *sources[index] >= running.size()) continue;
    SynthPedalDSP& old = running[*sources[index]];
    if (!isSameEffect(old.settings(), chain[index].settings())) continue;
    std::swap(chain[index], old);
    chain[index].setSettings(old.settings());
  }
}

}  // namespace

// What keeps sounding moves from the old sound into the new: the runtime or its phases, the
// running pedals and perhaps the note generator. The old sound is retired last, after the voices
// have stopped pointing into it.
void SynthDSPRenderer::install(std::unique_ptr<SynthSoundInstall> sound) {
  if (!sound) return;
  auto previous = std::move(sound_);
  if (sound->keepsRuntime || !sound->parameters.design) {
    if (sound->keepsRuntime) sound->runtime = std::move(previous->runtime);
  } else if (sound->runtime && previous->runtime) {
    sound->runtime->adoptPhases(*previous->runtime);
  }
  continueRunningPedals(sound->effects, previous->effects, sound->effectSources);
  // Spares go by place in the chain and only to effects without a line, so it runs after the
  // running pedals, which may bring their own, have taken their places.
  for (std::size_t index = 0; index < sound->effects.size() && index < sound->spareDelays.size(); ++index) {
    auto& effect = sound->effects[index];
    if (!sound->spareDelays[index].empty() && !effect.hasDelay())
      sound->spareDelays[index] = effect.adoptDelay(std::move(sound->spareDelays[index]));
  }
  // Spares not taken go back with the old sound.
  std::swap(sound->spareDelays, previous->spareDelays);
  if (sound->keepsNoteGenerator) {
    std::swap(sound->noteGenerator, previous->noteGenerator);
  } else if (previous->noteGenerator) {
    // Notes of the generator that goes give way with it.
    for (auto& voice : voices_) {
      if (voice.generatedID && !voice.drum && voice.stage != SynthEnvelopeStage::release &&
          voice.stage != SynthEnvelopeStage::finished) {
        release(voice);
      }
    }
  }
  sound_ = std::move(sound);
  SynthDesignRuntime* runtime = sound_->runtime.get();
  // Sounding voices move to the new runtime at once, since the old one may leave with the previous
  // sound. Drums have none, and voices that follow a track keep that track's.
  for (auto& voice : voices_) {
    if (!voice.drum && !voice.tracksRuntime) voice.designRuntime = runtime;
  }
  voiceControls_ = SynthVoiceControls::from(sound_->parameters);
  // The new design may weigh more per voice than the old, 4 instead of 3, so voices that fitted
  // before may now exceed the budget. The 0 says that no further voice is about to start.
  enforceDesignedVoiceBudget(0);
  retire(std::move(previous));
}

// Works out the weights of all 128 notes beforehand, one row a note, so that a note-on only copies
// its row. Without bands the table stays empty, which install() takes as the removal of the
// imprint.
std::unique_ptr<SynthImprintInstall> SynthImprintInstall::make(const std::optional<SynthImprint>& imprint, double mix,
                                                               double formant) {
  auto install = std::make_unique<SynthImprintInstall>();
  install->mix = mix;
  if (!imprint || imprint->bands.empty()) return install;
  // std::clamp would pass NaN through, since comparisons with it are false, so it is caught first
  // and becomes the lowest shift.
  const double shift = std::isnan(formant) ? -24 : std::clamp(formant, -24.0, 24.0);
  install->table.reserve(128 * SynthImprint::harmonicCount);
  for (int note = 0; note < 128; ++note) {
    const auto weights = SynthImprint::harmonicWeights(note, imprint->bands, shift);
    install->table.insert(install->table.end(), weights.begin(), weights.end());
  }
  return install;
}

// An object with an empty table takes the imprint away: imprint_ was just moved from and stays
// null. Each voice holds its own copy of its row, so the old table can go as soon as the voices
// are updated.
void SynthDSPRenderer::install(std::unique_ptr<SynthImprintInstall> imprint) {
  if (!imprint) return;
  auto previous = std::move(imprint_);
  imprint->mix = std::isnan(imprint->mix) ? 0 : std::clamp(imprint->mix, 0.0, 1.0);
  if (!imprint->table.empty()) {
    imprint_ = std::move(imprint);
  } else {
    retire(std::move(imprint));
  }
  // Sounding notes change colour at once.
  for (auto& voice : voices_) {
    const auto row = static_cast<std::size_t>(voice.note) * SynthImprint::harmonicCount;
    if (!voice.drum && imprint_ && imprint_->table.size() >= row + SynthImprint::harmonicCount) {
      std::copy_n(imprint_->table.begin() + static_cast<std::ptrdiff_t>(row), SynthImprint::harmonicCount,
                  voice.imprintHarmonics.begin());
      voice.imprintCount = SynthImprint::harmonicCount;
    } else {
      voice.imprintCount = 0;
    }
  }
  retire(std::move(previous));
}


// Works as for the imprint: an install without a state removes the microphone and is retired
// itself, along with the one it displaces.
void SynthDSPRenderer::install(std::unique_ptr<SynthMicInstall> microphone) {
  if (!microphone) return;
  auto previous = std::move(microphone_);
  if (microphone->state) {
    microphone_ = std::move(microphone);
  } else {
    retire(std::move(microphone));
  }
  retire(std::move(previous));
}

// Compares addresses only and never reads the texture. A voice stays as long as any track holds
// its texture, even if that is not the track it plays on.
void SynthDSPRenderer::dropOrphanTextureVoices() {
  std::erase_if(voices_, [&](const SynthVoice& voice) {
    if (voice.texture == nullptr) return false;
    return std::ranges::none_of(studio_.tracks,
                                [&](const SynthStudioTrack& track) { return track.micTexture.get() == voice.texture; });
  });
}

// Looks the runtime up again by track number, so it is right whatever was swapped. A track left
// without a runtime gives its voices null, which enabledSynthesis() reads as no design.
void SynthDSPRenderer::followTrackRuntimes() {
  for (SynthVoice& voice : voices_) {
    if (!voice.tracksRuntime || !voice.trackID || *voice.trackID < 0 || *voice.trackID >= SynthTrackStudio::trackCount)
      continue;
    voice.designRuntime = studio_.tracks[static_cast<std::size_t>(*voice.trackID)].designRuntime.get();
  }
}

// One performance at a time: with input off or another running, the new one is turned away and its
// id published as refused. A start clears all voices, live ones included, without a release, and
// counts time and events from 0.
bool SynthDSPRenderer::startPerformance(std::unique_ptr<SynthPerformanceInstall> performance) {
  if (!performance) return false;
  if (!acceptsInput_ || performance_) {
    readout_.refusedPerformanceID = performance->id;
    retire(std::move(performance));
    return false;
  }
  voices_.clear();
  sustain_.fill(false);
  performance_ = std::move(performance);
  completedPerformanceID_ = QUuid();
  performanceTime_ = 0;
  performanceEventIndex_ = 0;
  performancePeak_ = 0;
  readout_.performancePeak = 0;
  readout_.performanceID = performance_->id;
  readout_.completedPerformanceID = QUuid();
  return true;
}

// The id must match, so a cancel that arrives late cannot stop the performance that followed.
// Every voice is released, not just the score's, while drums ring out.
void SynthDSPRenderer::cancelPerformance(const QUuid& id) {
  if (!performance_ || performance_->id != id) return;
  retire(std::move(performance_));
  readout_.performanceID = QUuid();
  sustain_.fill(false);
  for (auto& voice : voices_) release(voice);
}

// The first answer is "running", the second "completed". A null id gives false for both; without
// that test it would match completedPerformanceID_, which is null after a start.
SynthDSPRenderer::PerformanceState SynthDSPRenderer::performanceState(const QUuid& id) const {
  return {performance_ && !id.isNull() && performance_->id == id, !id.isNull() && completedPerformanceID_ == id};
}

void SynthDSPRenderer::tickNoteGenerator(SynthNoteGenerator& generator, double bpm) {
  generator.tick(sampleRate_, bpm, [&](std::uint8_t channel, std::uint8_t pitch, std::uint8_t velocity,
                                       std::uint64_t id, bool on) {
    if (on) {
      // Played without a track number, so it counts as live: play() may route it to the selected
      // track, and the take records it under the generated id.
      play(SynthMIDIMessage::noteOn(channel, pitch, velocity), {}, {}, true, id);
      return;
    }
    for (auto& voice : voices_) {
      // Ended by id and not by pitch, so a note held by hand on the same key sounds on. A held
      // pedal delays the end here just as in noteOff().
      if (voice.generatedID != id) continue;
      if (sustain_[channelKey(voice)]) {
        voice.isSustained = true;
      } else {
        release(voice);
      }
    }
    // The take heard the note start under the generated id; it ends it alike.
    if (studio_.midiEnabled)
      studio_.handleMIDIMessage(SynthMIDIMessage::noteOff(channel, pitch, 0), drumSeed_,
                                static_cast<std::int64_t>(id), false);
  });
}

// Allocates ahead what apply() will need for this kind of edit, because apply() fills these
// containers or swaps their contents instead of making its own.
std::unique_ptr<SynthStudioEdit> SynthStudioEdit::make(Kind kind, int track) {
  auto edit = std::make_unique<SynthStudioEdit>();
  edit->kind = kind;
  edit->track = track;
  switch (kind) {
    case Kind::record: edit->take = SynthTrackStudio::prepareTake(); break;
    case Kind::clearTrack: edit->emptyTrack = std::make_unique<SynthStudioTrack>(); break;
    case Kind::stop:
    case Kind::collect:
      edit->retiredNotes.reserve(32);
      edit->retiredAudio.reserve(32);
      break;
    case Kind::switchOff:
      edit->retiredNotes.reserve(32);
      edit->retiredAudio.reserve(32);
      // A design holds at most four effects; twice that leaves room.
      for (auto& lines : edit->delayLines) lines.reserve(8);
      break;
    default: break;
  }
  return edit;
}

void SynthStudioEdit::prepareSound(const SynthParameters& parameters, const QString& instrument,
                                   std::vector<std::optional<std::size_t>> sources, bool keepsDesign, bool playing) {
  keepsRuntime = keepsDesign;
  std::vector<SynthPedalDSP> chain;
  if (parameters.design) {
    const auto& effects = parameters.design->effects;
    // Fits the list to the effects: missing entries become "no source", so those effects count as
    // new. Only a new effect on a playing track gets a delay line here, since a running one brings
    // its own.
    sources.resize(effects.size());
    for (std::size_t index = 0; index < effects.size(); ++index)
      chain.emplace_back(effects[index], playing && !sources[index]);
  } else {
    sources.clear();
  }
  // Without a design the track's pedals and automation stay as they are: installSound in apply()
  // returns before it reaches them.
  keepsPedals = !parameters.design;
  pedalSources = std::move(sources);
  // Without pedals this makes only the echo of the space.
  SynthStudioTrack prepared;
  prepared.sound = parameters;
  if (playing) prepared.prepareEffects();
  if (!keepsRuntime) {
    if (playing) prepared.prepareRuntime();
    runtime = std::move(prepared.designRuntime);
  }
  sound = parameters;
  instrumentID = instrument;
  pedals = std::move(chain);
  spaceEffect = std::move(prepared.spaceEffect);
}

// One line is stored for each effect, empty for kinds that need none, so that place n in the list
// belongs to pedal n. An explicit effect list goes before the one in the design.
void SynthStudioEdit::prepareSwitchOn(int index, const SynthParameters& parameters, bool keeps,
                                      const std::vector<SynthPedalSettings>* effects) {
  if (index < 0 || index >= SynthTrackStudio::trackCount) return;
  const auto slot = static_cast<std::size_t>(index);
  auto& lines = delayLines[slot];
  lines.clear();
  if (!effects && parameters.design) effects = &parameters.design->effects;
  if (effects)
    for (const SynthPedalSettings& settings : *effects) lines.push_back(SynthPedalDSP::delayLine(settings.kind));
  SynthStudioTrack prepared;
  prepared.sound = parameters;
  prepared.prepareEffects();
  spaceEffects[slot] = std::move(prepared.spaceEffect);
  keepsRuntimes[slot] = keeps;
  if (!keeps) {
    prepared.prepareRuntime();
    runtimes[slot] = std::move(prepared.designRuntime);
  }
}

void SynthDSPRenderer::apply(std::unique_ptr<SynthStudioEdit> edit) {
  if (!edit) return;
  using Kind = SynthStudioEdit::Kind;
  SynthTrackStudio& studio = studio_;
  const bool inRange = edit->track >= 0 && edit->track < SynthTrackStudio::trackCount;
  // Null for a number out of range; the cases that need a track test it, so such an edit changes
  // nothing and goes back.
  SynthStudioTrack* track = inRange ? &studio.tracks[static_cast<std::size_t>(edit->track)] : nullptr;
  // Swaps, never copies: what goes comes back in the edit.
  auto installSound = [&](SynthStudioTrack& target) {
    std::swap(target.sound, edit->sound);
    std::swap(target.instrumentID, edit->instrumentID);
    // An echo the track has stays, its tail ringing on; space 0 leaves it at
    // mix 0. Only a track without one takes the prepared echo.
    if (target.spaceEffect) {
      target.followSpace();
    } else {
      std::swap(target.spaceEffect, edit->spaceEffect);
    }
    if (!edit->keepsRuntime) std::swap(target.designRuntime, edit->runtime);
    if (edit->keepsPedals) return;
    // Compared before the pedals are swapped, since continueRunningPedals() changes both chains.
    // It looks at id, kind and order, so a mere change of settings leaves the automation alone.
    const bool sameChain = std::ranges::equal(target.pedals, edit->pedals, isSameEffect, &SynthPedalDSP::settings,
                                              &SynthPedalDSP::settings);
    continueRunningPedals(edit->pedals, target.pedals, edit->pedalSources);
    std::swap(target.pedals, edit->pedals);
    if (!sameChain) {
      // A removed or replaced effect takes its automation with it: a point
      // for an effect the track no longer holds would never play.
      // In place, the cursor kept on the same next point.
      auto& points = target.automation;
      // Packs the points still held towards the front. With points A, B, A, the cursor at 2 and B
      // removed, two remain and the cursor becomes 1, still on the second A. Shrinking the list
      // does not allocate.
      std::size_t kept = 0;
      std::size_t cursor = 0;
      for (std::size_t index = 0; index < points.size(); ++index) {
        const bool held = std::ranges::any_of(
            target.pedals, [&](const SynthPedalDSP& pedal) { return isSameEffect(pedal.settings(), points[index].settings); });
        if (!held) continue;
        if (index < target.automationCursor) ++cursor;
        if (kept != index) points[kept] = points[index];
        ++kept;
      }
      points.resize(kept);
      target.automationCursor = cursor;
    }
  };
  switch (edit->kind) {
    case Kind::enableInput:
      // Only the first switch-on installs the sound; with input already on, the edit goes back
      // untouched.
      if (!studio.midiEnabled && track) {
        studio.midiEnabled = true;
        installSound(*track);
      }
      break;
    case Kind::select:
      if (inRange) studio.selected = edit->track;
      break;
    case Kind::trackSound:
      // Live input sounds on the selected track also over its recorded audio.
      if (track && (!track->audio || edit->track == studio.selected)) installSound(*track);
      break;
    case Kind::trackMix:
      if (track) {
        track->gain = std::clamp(edit->gain, 0.0, 1.0);
        track->muted = edit->muted;
        track->solo = edit->solo;
      }
      break;
    case Kind::trackDrums:
      if (track) {
        track->drumVariation = std::clamp(edit->drumVariation, 0.0, 1.0);
        track->drumStyle = edit->drumStyle;
        track->drumKitSeed = edit->drumKitSeed;
      }
      break;
    case Kind::clearTrack:
      if (track && edit->emptyTrack) {
        // Every track's voices end, not only the cleared one's.
        releaseStudioVoices();
        studio.clearTrackInCallback(edit->track, *edit->emptyTrack);
      }
      break;
    case Kind::togglePlayback:
      // Stopping releases the track voices first, live ones among them; starting leaves sounding
      // notes alone.
      if (studio.playing) releaseStudioVoices();
      if (studio.playing) {
        studio.stopInCallback();
      } else {
        studio.togglePlayback(true);
      }
      break;
    case Kind::stop:
      releaseStudioVoices();
      studio.stopInCallback();
      // After the stop, so that the notes and audio it lets go leave with this same edit.
      studio.moveRetired(edit->retiredNotes, edit->retiredAudio);
      break;
    case Kind::seek: studio.seek(edit->beat); break;
    case Kind::tempo:
      // Tempo and length hold while audio loops or a take depend on them.
      if (!studio.playing && std::ranges::none_of(studio.tracks, [](const SynthStudioTrack& t) { return t.audio != nullptr; })) {
        studio.bpm = SynthTrackStudio::clampedBpm(static_cast<double>(edit->bpm));
        studio.bars = SynthTrackStudio::clampedBars(edit->bars);
      }
      break;
    case Kind::songMode:
      // A song and a loop count the playhead differently: either starts at 0.
      if (!studio.playing) {
        studio.songMode = edit->flag;
        studio.seek(0);
      }
      break;
    case Kind::metronome: studio.metronome = edit->flag; break;
    case Kind::record:
      // Cleared before the attempt, so that an old message cannot be taken for its result;
      // `accepted` carries the outcome back.
      studio.message = SynthStudioMessage::none;
      edit->accepted = studio.startMIDIRecording(edit->track, edit->take, true);
      break;
    case Kind::adopt:
      if (edit->studio) {
        releaseStudioVoices();
        studio.adopt(*edit->studio, true);
        studio.selected = edit->studio->selected;
        studio.message = SynthStudioMessage::none;
      }
      break;
    case Kind::collect: studio.moveRetired(edit->retiredNotes, edit->retiredAudio); break;
    case Kind::snapshot:
      if (SynthStudioEdit::SnapshotAnswer* answer = edit->answer.get()) {
        for (std::size_t index = 0; index < studio.tracks.size(); ++index) {
          const SynthStudioTrack& source = studio.tracks[index];
          answer->notes[index] = source.notes;
          answer->audio[index] = source.audio;
          if (answer->copiesLists) {
            auto& controllers = answer->controllers[index];
            auto& automation = answer->automation[index];
            // Both lists are copied only when the reserved room holds both, as assign() would
            // otherwise allocate here. If not, listsFit tells the asker that they are missing.
            if (controllers.capacity() >= source.controllers.size() &&
                automation.capacity() >= source.automation.size()) {
              controllers.assign(source.controllers.begin(), source.controllers.end());
              automation.assign(source.automation.begin(), source.automation.end());
            } else {
              answer->listsFit = false;
            }
          }
          answer->contentEnd[index] = source.contentEndBeat;
          answer->writing[index] = source.recording || source.queued;
        }
        answer->bpm = studio.bpm;
        answer->bars = studio.bars;
        answer->songMode = studio.songMode;
        answer->midiEnabled = studio.midiEnabled;
        // Stored last with release order: a reader that loads true with acquire order also sees
        // everything written to the answer above.
        answer->answered.store(true, std::memory_order_release);
      }
      break;
    case Kind::growNotes:
      if (track && track->notes && (track->recording || track->queued))
        for (auto& page : edit->pages) track->notes->adoptPage(page);
      break;
    // Pages are taken only from a store nobody writes to or shares. A snapshot holds the same
    // store, which raises use_count() and keeps its pages in place.
    case Kind::trimNotes:
      if (track && track->notes && !track->recording && !track->queued && track->pendingCount == 0 &&
          track->notes.use_count() == 1)
        track->notes->releaseSurplusPages(edit->pages);
      break;
    case Kind::trackNotes:
      // Playing, a track's cursor points into its store; a take writes it.
      if (track && !studio.playing && !track->recording && !track->queued) {
        // The cursor belongs to the old store and goes back to 0, and the new revision shows
        // readers that the content changed. During playback or a take nothing is swapped and
        // `accepted` is not set.
        std::swap(track->notes, edit->notes);
        track->contentEndBeat = edit->contentEnd;
        track->noteCursor = 0;
        ++track->revision;
        edit->accepted = true;
      }
      break;
    case Kind::trackQuantization:
      if (track) track->quantization = edit->quantization;
      break;
    case Kind::trackTexture:
      if (track) std::swap(track->micTexture, edit->texture);
      break;
    case Kind::automate:
      // At the fixed limit the take ends with a message. Below it a point is added only within the
      // reserved capacity, so push_back never allocates.
      if (track && track->recording) {
        if (track->automation.size() >= SynthStudioTrack::maximumAutomationPoints) {
          studio.message = SynthStudioMessage::automationLimit;
          releaseStudioVoices();
          studio.stopInCallback();
        } else if (track->automation.size() < track->automation.capacity()) {
          track->automation.push_back({studio.beatOf(studio.position), edit->automated});
        }
      }
      break;
    // Takes the runtimes, delay lines and echoes out of all tracks, while notes, settings and the
    // pedals themselves stay. switchOn below puts freshly made ones back.
    case Kind::switchOff:
      releaseStudioVoices();
      studio.stopInCallback();
      studio.moveRetired(edit->retiredNotes, edit->retiredAudio);
      for (std::size_t index = 0; index < studio.tracks.size(); ++index) {
        SynthStudioTrack& held = studio.tracks[index];
        std::swap(held.designRuntime, edit->runtimes[index]);
        auto& lines = edit->delayLines[index];
        for (SynthPedalDSP& pedal : held.pedals) {
          // A line without room to go back in stays: nothing frees here.
          if (pedal.hasDelay() && lines.size() == lines.capacity()) continue;
          auto line = pedal.reset();
          if (!line.empty()) lines.push_back(std::move(line));
        }
        std::swap(held.spaceEffect, edit->spaceEffects[index]);
      }
      break;
    case Kind::switchOn:
      for (std::size_t index = 0; index < studio.tracks.size(); ++index) {
        SynthStudioTrack& held = studio.tracks[index];
        // A track marked as keeping its runtime is passed over; swapping would replace it with the
        // empty slot of the edit.
        if (!edit->keepsRuntimes[index]) std::swap(held.designRuntime, edit->runtimes[index]);
        auto& lines = edit->delayLines[index];
        for (std::size_t effect = 0; effect < held.pedals.size() && effect < lines.size(); ++effect) {
          // A line of another length (the chain changed meanwhile) goes back.
          if (!held.pedals[effect].hasDelay() && !lines[effect].empty())
            lines[effect] = held.pedals[effect].adoptDelay(std::move(lines[effect]));
        }
        if (!held.spaceEffect) std::swap(held.spaceEffect, edit->spaceEffects[index]);
      }
      break;
  }
  // The edit may carry a texture or a runtime a voice still reads.
  dropOrphanTextureVoices();
  followTrackRuntimes();
  // Comes last: from here the owner may free the edit, so no voice may still point into it.
  retire(std::move(edit));
}

// Copies at most `capacity` effects. Entries past `count` keep older values, so a reader has to
// stop at `count`.
void SynthChainReadout::read(std::span<const SynthPedalDSP> chain) {
  count = std::min(chain.size(), capacity);
  for (std::size_t index = 0; index < count; ++index) {
    units[index].readout = chain[index].readout();
    units[index].settings = chain[index].settings();
  }
}

namespace {

// Loop frames of two floats, note pages, texture samples, the delay lines
// and processors of the effects, controller events and automation points.
std::int64_t trackMemoryBytes(const SynthStudioTrack& track) {
  constexpr std::int64_t processorBytes = 464;
  std::int64_t bytes = track.audio ? track.audio->frames() * 8 : 0;
  if (track.notes)
    bytes += static_cast<std::int64_t>(track.notes->capacity() * sizeof(SynthTrackNote));
  if (track.micTexture) bytes += static_cast<std::int64_t>(track.micTexture->samples().size() * sizeof(float));
  const auto effect = [](const SynthPedalDSP& pedal) {
    // Counted only while the line is held, so the figure falls once trimIdleEffectMemory() or a
    // switch-off has taken it.
    const auto floats = pedal.hasDelay() ? SynthPedalDSP::delayFloats(pedal.settings().kind) : 0;
    return static_cast<std::int64_t>(floats * sizeof(float)) + processorBytes;
  };
  for (const SynthPedalDSP& pedal : track.pedals) bytes += effect(pedal);
  if (track.spaceEffect) bytes += effect(*track.spaceEffect);
  bytes += static_cast<std::int64_t>(track.controllers.size() * sizeof(SynthMIDIControllerEvent));
  bytes += static_cast<std::int64_t>(track.automation.size()) * 128;
  return bytes;
}

}  // namespace

// Copies the studio and effect state into readout_ as plain values. Whoever resets the readout has
// to call this again, as clearRuntimeState() does, or the studio would look empty.
void SynthDSPRenderer::publishStudio() {
  readout_.instrumentEffects.read(sound_->effects);
  for (std::size_t index = 0; index < studio_.tracks.size(); ++index)
    readout_.trackEffects[index].read(studio_.tracks[index].pedals);
  SynthStudioReadout& out = readout_.studio;
  for (std::size_t index = 0; index < studio_.tracks.size(); ++index) {
    const SynthStudioTrack& track = studio_.tracks[index];
    auto& row = out.tracks[index];
    row.recording = track.recording;
    row.queued = track.queued;
    row.hasAudio = track.audio != nullptr;
    row.muted = track.muted;
    row.solo = track.solo;
    row.gain = track.gain;
    row.noteCount = track.notes ? track.notes->count() : 0;
    row.noteCapacity = track.notes ? track.notes->capacity() : 0;
    row.contentEndBeat = track.contentEndBeat;
    row.revision = track.revision;
    row.holding = track.pendingCount > 0 || track.pedalDown != 0;
    row.controllerCount = track.controllers.size();
    row.automationCount = track.automation.size();
    row.memoryBytes = trackMemoryBytes(track);
    const bool selected = static_cast<int>(index) == studio_.selected;
    // Uses the same choice as trimIdleEffectMemory(): every line of an unselected track, but only
    // bypassed ones on the selected track. Whether an effect still rings is not looked at, so
    // fewer may really be released.
    row.idleLines = static_cast<std::size_t>(std::ranges::count_if(track.pedals, [&](const SynthPedalDSP& pedal) {
      return pedal.hasDelay() && (!selected || pedal.settings().bypassed);
    }));
    row.idleEcho = !selected && track.spaceEffect.has_value();
  }
  out.playing = studio_.playing;
  out.midiEnabled = studio_.midiEnabled;
  out.songMode = studio_.songMode;
  out.metronome = studio_.metronome;
  out.position = studio_.position;
  out.beat = studio_.beatOf(studio_.position);
  out.lengthBeats = studio_.lengthBeats();
  out.bpm = studio_.bpm;
  out.bars = studio_.bars;
  out.selected = studio_.selected;
  out.message = studio_.message;
}

}  // namespace Orvanta
