// The render loop: per block, then per run of frames, every voice into the
// buses; then per frame the stereo delay and the output gain; and the meter
// frame it leaves behind.
#include <algorithm>
#include <cmath>
#include <span>
#include <tuple>

#include "app/synth/engine/SynthDSPRenderer.h"

namespace Orvanta {

// Plays every score event that is due, then moves the clock on by one frame. The half frame added
// to the clock puts an event on its nearest frame: at 48 kHz half a frame is about 0.0000104 s, so
// an event at 1.000005 s plays at 1.0 s. The scan stops at the first event not yet due, so events
// must be sorted by time.
void SynthDSPRenderer::dispatchPerformance() {
  if (!performance_) return;
  const auto& events = performance_->performance.events;
  const double due = performanceTime_ + 0.5 / sampleRate_;
  while (performance_ && performanceEventIndex_ < events.size() && events[performanceEventIndex_].seconds <= due) {
    const auto& event = events[performanceEventIndex_++];
    if (const auto* on = std::get_if<SynthPerformance::On>(&event.action)) {
      // The clamp has to come before the narrowing cast, which would wrap: a pitch of 300 becomes
      // 255 instead of 44.
      const auto note = static_cast<std::uint8_t>(std::clamp<std::int64_t>(on->pitch, 0, 255));
      // The score plays on its own: a take of the user's never records it.
      play(SynthMIDIMessage::noteOn(on->channel, note, on->velocity), on->voiceID, {}, false);
    } else if (const auto* pedal = std::get_if<SynthPerformance::Pedal>(&event.action)) {
      play(SynthMIDIMessage::controlChange(pedal->channel, 64, pedal->value), {}, {}, false);
    } else if (const auto* off = std::get_if<SynthPerformance::Off>(&event.action)) {
      for (auto& voice : voices_) {
        if (voice.scoreVoiceID != off->voiceID) continue;
        // With the pedal down on the voice's channel, the note-off only marks the voice as
        // sustained and it keeps sounding.
        if (sustain_[channelKey(voice)]) {
          voice.isSustained = true;
        } else {
          release(voice);
        }
      }
    }
  }
  performanceTime_ += 1 / sampleRate_;
  // The performance stays loaded until five seconds past its duration, which leaves time for
  // tails. Its id is copied out before the pointer is moved away.
  if (performanceTime_ >= performance_->performance.duration + 5) {
    completedPerformanceID_ = performance_->id;
    readout_.completedPerformanceID = completedPerformanceID_;
    readout_.performanceID = QUuid();
    retire(std::move(performance_));
  }
}

// Whether the next frame's dispatch would only move the performance's clock.
bool SynthDSPRenderer::performanceQuiet() const {
  // These tests must mirror dispatchPerformance(): the same half-frame window and the same end
  // time. If they drift apart, a run can pass over an event or the end and handle it late.
  if (!performance_) return true;
  const auto& events = performance_->performance.events;
  if (performanceEventIndex_ < events.size() &&
      events[performanceEventIndex_].seconds <= performanceTime_ + 0.5 / sampleRate_) {
    return false;
  }
  return performanceTime_ + 1 / sampleRate_ < performance_->performance.duration + 5;
}

// A null right gives mono output: the mix is still computed in stereo and its right side is
// dropped. Pitch steps and delay settings are worked out once per block, while the delay line,
// smoothed gain and control counter carry over to the next block.
void SynthDSPRenderer::process(float* left, float* right, std::size_t frameCount, double sampleRate) {
  sampleRate_ = sampleRate;
  inverseSampleRate_ = 1 / sampleRate;
  if (left == nullptr) return;
  if (!delay_) {
    std::fill_n(left, frameCount, 0.0f);
    if (right != nullptr) std::fill_n(right, frameCount, 0.0f);
    // Switched off, the studio's edits still land and its status follows.
    publishStudio();
    return;
  }
  const SynthParameters& parameters = sound_->parameters;
  SynthDesignRuntime* runtime = sound_->runtime.get();
  // The tracks' own designs keep their LFOs running beside the live one.
  std::array<SynthDesignRuntime*, SynthTrackStudio::trackCount> trackRuntimes{};
  bool designed = runtime != nullptr;
  for (std::size_t index = 0; index < trackRuntimes.size(); ++index) {
    trackRuntimes[index] = studio_.tracks[index].designRuntime.get();
    designed = designed || trackRuntimes[index] != nullptr;
  }
  for (std::size_t index = 0; index < trackVoiceControls_.size(); ++index)
    trackVoiceControls_[index] = SynthVoiceControls::from(studio_.tracks[index].sound);
  for (auto& voice : voices_) {
    prepareEnvelope(voice);
    const double bend = pitchBend_[channelKey(voice)];
    // The step is in cycles per frame, with cents and bend both counted in semitones. Note 69
    // without bend or tuning at 48 kHz gives 440 / 48000, about 0.00917.
    voice.phaseStep = 440 * std::exp2((controlsOf(voice).tuningCents / 100 + bend + voice.note - 69) / 12) / sampleRate;
    if (voice.designRuntime != nullptr) {
      const auto& sample = voice.designRuntime->design().sample;
      double semitones = sample.tuning;
      if (sample.keyTracking) semitones += (voice.note - static_cast<double>(sample.root)) + bend;
      // The step is 1 for an untransposed sample at a 48 kHz output. With key tracking, note 72
      // over root 60 doubles it; without tracking, neither note nor bend changes it.
      voice.fusionStep = (48'000 / sampleRate) * std::exp2(semitones / 12);
    }
  }
  const std::size_t n = delay_->left.size();
  // A space of 0.5 gives 0.35 s, or 16800 frames at 48 kHz, if the delay line is long enough.
  const auto delayLength = std::max<std::size_t>(
      std::min<std::size_t>(static_cast<std::size_t>(sampleRate * (parameters.space * 0.36 + 0.17)), n - 1), 2'400);
  // Each frame closes part of the gap to the target gain; after 12 ms, 576 frames at 48 kHz, about
  // 37% of it is left.
  const double gainCoef = std::exp(-1 / (sampleRate * 0.012));
  const double toneCoef = std::exp(-20'106.19 / sampleRate);
  // At a space of 1 this is 0.65; staying below 1 is what makes the echoes die away.
  const double feedback = parameters.space * 0.47 + 0.18;
  const double wet = parameters.space * 0.28;
  const double targetGain = parameters.masterGain * 0.19;
  const double bpm = studio_.playing ? static_cast<double>(studio_.bpm)
                     : parameters.design ? parameters.design->performance.bpm
                                         : 120;
  std::span<SynthPedalDSP> effects = sound_->effects;
  SynthNoteGenerator* generator = sound_->noteGenerator.get();
  BandLevels bands;
  double energy = 0;

  std::size_t chunk = 0;
  for (std::size_t chunkStart = 0; chunkStart < frameCount; chunkStart += chunk) {
    // While the studio plays, its notes may start on any frame and its
    // transport moves with each mixed frame: every frame is a chunk.
    chunk = std::min(studio_.playing ? std::size_t{1} : renderChunkFrames, frameCount - chunkStart);
    // Voices and the microphone add into the buses, so leftovers from the previous chunk would
    // sound again.
    for (auto& bus : buses_) {
      std::fill_n(bus.left.begin(), chunk, 0.0);
      std::fill_n(bus.right.begin(), chunk, 0.0);
    }
    std::size_t f = 0;
    while (f < chunk) {
      // Frame f takes the control step and the performance's events; the
      // frames after it up to the next of either render as one run.
      if (generator != nullptr) tickNoteGenerator(*generator, bpm);
      // The LFOs move once every 32 frames, counted across chunks and blocks. All designs advance
      // before any voice of the run renders, so the voices share one control state.
      if (designed && controlFrame_ == 0) {
        if (runtime != nullptr) runtime->advance(sampleRate, bpm);
        for (SynthDesignRuntime* own : trackRuntimes)
          if (own != nullptr) own->advance(sampleRate, bpm);
      }
      controlFrame_ = (controlFrame_ + 1) % 32;
      dispatchPerformance();
      studio_.scheduleEvents(studioPlayer_);
      std::size_t end = f + 1;
      // A generator's notes may fall on any frame: each frame is a run.
      while (end < chunk && generator == nullptr && (!designed || controlFrame_ != 0) &&
             performanceQuiet()) {
        controlFrame_ = (controlFrame_ + 1) % 32;
        if (performance_) performanceTime_ += 1 / sampleRate_;
        ++end;
      }
      for (auto& voice : voices_) renderVoice(voice, f, end, bands);
      f = end;
    }
    // The monitored microphone joins its track's bus while the studio mixes
    // tracks, else the instrument's.
    if (microphone_) {
      // Each call to nextMonitorSample() consumes input, so it is made exactly once per frame and
      // the value is shared by both sides.
      SynthMicInputState& input = *microphone_->state;
      const auto track = static_cast<std::size_t>(std::clamp(input.track(), 0, SynthTrackStudio::trackCount - 1));
      RenderBus& bus = studio_.needsProcessing() ? buses_[track + 1] : buses_[0];
      for (std::size_t i = 0; i < chunk; ++i) {
        const double value = input.nextMonitorSample();
        bus.left[i] += value;
        bus.right[i] += value;
      }
    }

    const RenderBus& dry = buses_[0];
    for (std::size_t i = 0; i < chunk; ++i) {
      const double dryL = dry.left[i];
      const double dryR = dry.right[i];
      // Adding n first keeps the unsigned subtraction from wrapping: with n 20000, index 100 and
      // length 16800, the read slot is 3300.
      const std::size_t readIndex = (delayIndex_ + n - delayLength) % n;
      const double tapL = delay_->left[readIndex];
      const double tapR = delay_->right[readIndex];
      delayToneLeft_ += (tapL - delayToneLeft_) * (1 - toneCoef);
      delayToneRight_ += (tapR - delayToneRight_) * (1 - toneCoef);
      // Each side is fed the other side's filtered tap, so repeats swap sides and get duller each
      // time round. The output below uses the unfiltered taps.
      delay_->left[delayIndex_] = static_cast<float>(dryL + feedback * delayToneRight_);
      delay_->right[delayIndex_] = static_cast<float>(dryR + feedback * delayToneLeft_);
      delayIndex_ = (delayIndex_ + 1) % n;
      // Moving the gain frame by frame avoids a click when masterGain changes between blocks.
      smoothedGain_ += (1 - gainCoef) * (targetGain - smoothedGain_);
      double outL = std::tanh((dryL + wet * tapL) * smoothedGain_);
      double outR = std::tanh((dryR + wet * tapR) * smoothedGain_);
      // With the studio taking input, live playing sounds through the
      // selected track's effects instead.
      if (!studio_.midiEnabled)
        for (auto& effect : effects) std::tie(outL, outR) = effect.process(outL, outR, bpm, 0, false);
      if (studio_.needsProcessing()) {
        std::array<std::pair<double, double>, SynthTrackStudio::trackCount> tracks;
        for (std::size_t t = 0; t < tracks.size(); ++t) {
          // Each track has its own gain and its own tanh, so a loud track saturates alone before
          // the studio mixes it.
          const double gain = studio_.tracks[t].sound.masterGain * 0.19;
          tracks[t] = {std::tanh(buses_[t + 1].left[i] * gain), std::tanh(buses_[t + 1].right[i] * gain)};
        }
        // The transport can stop inside renderFrame(), so comparing the flag before and after
        // catches that frame and ends the playback voices once.
        const bool wasPlaying = studio_.playing;
        std::tie(outL, outR) = studio_.renderFrame(outL, outR, tracks);
        if (wasPlaying && !studio_.playing) endStudioPlayback();
      }
      // The score's own bus passes no track: no solo, mute or track effect
      // silences it.
      if (studio_.midiEnabled) {
        // The score is added after the studio mix, so its peak is measured alone here. With studio
        // input off, the peak further down covers the whole output instead.
        const double scoreL = std::tanh(buses_[performanceBus].left[i] * smoothedGain_);
        const double scoreR = std::tanh(buses_[performanceBus].right[i] * smoothedGain_);
        if (performance_) performancePeak_ = std::max({performancePeak_, std::abs(scoreL), std::abs(scoreR)});
        outL += scoreL;
        outR += scoreR;
      }
      // A damaged value never reaches the sound server: NaN becomes silence.
      outL = std::isnan(outL) ? 0.0 : std::clamp(outL, -1.0, 1.0);
      outR = std::isnan(outR) ? 0.0 : std::clamp(outR, -1.0, 1.0);
      if (performance_ && !studio_.midiEnabled)
        performancePeak_ = std::max({performancePeak_, std::abs(outL), std::abs(outR)});
      left[chunkStart + i] = static_cast<float>(outL);
      if (right != nullptr) right[chunkStart + i] = static_cast<float>(outR);
      energy += (outL * outL + outR * outR) / 2;
    }
  }

  // A voice goes only when its envelope has finished and its fusion envelope has faded too, so
  // neither tail is cut. Erasing waits until no loop is walking voices_.
  std::erase_if(voices_, [](const SynthVoice& voice) {
    return voice.stage == SynthEnvelopeStage::finished && voice.fusionEnvelope <= 0.0001;
  });

  // An RMS of 0.1 reads as 0.42. The floor of 1 on the frame count avoids dividing by zero on an
  // empty block.
  const double level = std::min(std::sqrt(energy / std::max<double>(static_cast<double>(frameCount), 1)) * 4.2, 1.0);
  // The previous level is discounted to 82%, so a steady sound still shows a small transient: 0.5
  // after 0.5 leaves 0.09, shown as 0.36.
  const double rise = std::max(0.0, level - previousEnergy_ * 0.82);
  previousEnergy_ = level;
  const double d = std::max(static_cast<double>(frameCount) * 0.8, 1.0);
  readout_.energy = level;
  readout_.bass = std::min(bands.bass / d, 1.0);
  readout_.mid = std::min(bands.mid / d, 1.0);
  readout_.high = std::min(bands.high / d, 1.0);
  readout_.transient = std::min(rise * 4, 1.0);
  std::size_t active = 0;
  // Released voices are left out, and notes beyond the array's size are dropped. Two voices on one
  // pitch are both listed. Only the first activeNoteCount entries are valid; later ones may be
  // stale.
  for (const auto& voice : voices_) {
    if (voice.stage != SynthEnvelopeStage::release && active < readout_.activeNotes.size()) {
      readout_.activeNotes[active++] = voice.note;
    }
  }
  std::sort(readout_.activeNotes.begin(), readout_.activeNotes.begin() + static_cast<std::ptrdiff_t>(active));
  readout_.activeNoteCount = active;
  std::copy_n(recent_.begin(), recentCount_, readout_.noteEvents.begin());
  readout_.noteEventCount = recentCount_;
  readout_.voiceCount = voices_.size();
  readout_.acceptsInput = acceptsInput_;
  readout_.performancePeak = performancePeak_;
  readout_.noteGeneratorFull = generator != nullptr && generator->overflowed();
  if (readout_.noteGeneratorFull) studio_.message = SynthStudioMessage::noteGeneratorFull;
  publishStudio();
}

void SynthDSPRenderer::endStudioPlayback() {
  // The first 16 sustain flags are left as they are. Besides playback voices, track voices held by
  // sustain are released; other track voices play on.
  std::fill(sustain_.begin() + 16, sustain_.end(), false);
  for (auto& voice : voices_) {
    if (voice.isStudioPlayback || (voice.trackID && voice.isSustained)) {
      voice.isSustained = false;
      release(voice);
    }
  }
}

}  // namespace Orvanta
