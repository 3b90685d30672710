/*
 * Mixes a fixed set of voices into an audio block. Each process call first applies the queued
 * commands, which start or stop voices, then clears the block, lets every voice with a sound add
 * its samples, and scales and clamps the sum. Gain, pan and rate bypass the queue as relaxed
 * atomics that are read once per voice and block. Voices hold plain pointers, so a sound must
 * outlive its playback.
 */
#include "app/games/sound/GameVoiceEngine.h"

#include <algorithm>
#include <cmath>

namespace Orvanta {

namespace {

// Balance rather than equal power: a centred sound plays at full level on
// both sides, as a mono sound does.
void panGains(float gain, float pan, float& left, float& right) {
  // At gain 1, pan 0.5 gives left 0.5 and right 1.
  const float p = std::clamp(pan, -1.0f, 1.0f);
  left = gain * std::min(1.0f, 1.0f - p);
  right = gain * std::min(1.0f, 1.0f + p);
}

}  // namespace

GameVoiceEngine::GameVoiceEngine(int voiceCount, float masterGain)
    : voiceCount_(std::clamp(voiceCount, 1, maximumVoices)), masterGain_(masterGain) {}

void GameVoiceEngine::prepare(const AudioFormat& format) {
  // Source samples per output frame: a 48,000 Hz output gives 0.5, so each sample spans two
  // frames.
  step_ = format.sampleRate > 0 ? static_cast<double>(gameSoundSampleRate) / format.sampleRate : 1;
}

void GameVoiceEngine::apply(const GameVoiceCommand& command) noexcept {
  const auto start = [](Voice& voice, const GameSoundBuffer* sound, bool loops) {
    // An empty sound counts as none, so render never wraps or indexes with a length of zero.
    voice.sound = sound != nullptr && !sound->samples.empty() ? sound : nullptr;
    voice.loops = loops;
    voice.position = 0;
    // A new sound starts at its own level, not faded in from the last one's.
    panGains(voice.gain.load(std::memory_order_relaxed), voice.pan.load(std::memory_order_relaxed), voice.leftGain,
             voice.rightGain);
  };
  switch (command.kind) {
    case GameVoiceCommand::Kind::play:
      if (command.voice >= 0 && command.voice < voiceCount_) start(voices_[command.voice], command.sound, command.loops);
      break;
    case GameVoiceCommand::Kind::stop:
      if (command.voice >= 0 && command.voice < voiceCount_) voices_[command.voice].sound = nullptr;
      break;
    case GameVoiceCommand::Kind::stopAll:
      for (int i = 0; i < voiceCount_; ++i) voices_[i].sound = nullptr;
      break;
  }
  // Stored after the voices change, with release order: a thread that acquires this number knows
  // the command has taken effect.
  processed_.store(command.sequence, std::memory_order_release);
}

void GameVoiceEngine::render(Voice& voice, const AudioBlock& block) noexcept {
  const std::vector<float>& samples = voice.sound->samples;
  const std::size_t length = samples.size();
  const std::size_t frames = block.frames();
  float targetLeft = 0, targetRight = 0;
  panGains(voice.gain.load(std::memory_order_relaxed), voice.pan.load(std::memory_order_relaxed), targetLeft,
           targetRight);
  const float rate = voice.rate.load(std::memory_order_relaxed);
  const double increment = step_ * (std::isfinite(rate) && rate > 0 ? rate : 1.0f);
  // Level changes glide over the block, so a gain or pan step never clicks.
  const float leftStep = (targetLeft - voice.leftGain) / static_cast<float>(frames);
  const float rightStep = (targetRight - voice.rightGain) / static_cast<float>(frames);
  float left = voice.leftGain, right = voice.rightGain;
  double position = voice.position;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    if (position >= static_cast<double>(length)) {
      if (!voice.loops) {
        voice.sound = nullptr;
        break;
      }
      // The remainder keeps the fraction and copes with steps longer than the sound: at length
      // 100, position 250.5 becomes 50.5.
      position = std::fmod(position, static_cast<double>(length));
    }
    const auto index = static_cast<std::size_t>(position);
    const double fraction = position - static_cast<double>(index);
    // The last sample blends into the first in a loop, and holds its own value in a one-shot.
    const std::size_t next = index + 1 < length ? index + 1 : (voice.loops ? 0 : index);
    const float sample =
        static_cast<float>(samples[index] + (static_cast<double>(samples[next]) - samples[index]) * fraction);
    left += leftStep;
    right += rightStep;
    block.at(0, frame) += sample * left;
    block.at(1, frame) += sample * right;
    position += increment;
  }
  voice.position = position;
  voice.leftGain = targetLeft;
  voice.rightGain = targetRight;
}

std::size_t GameVoiceEngine::process(const AudioBlock& block) noexcept {
  while (auto command = commands_.pop()) apply(*command);
  const std::size_t frames = block.frames();
  // Voices add to the block, so old contents must go first.
  for (std::size_t frame = 0; frame < frames; ++frame) {
    for (int channel = 0; channel < block.channels(); ++channel) block.at(channel, frame) = 0;
  }
  if (block.channels() < channels) return frames;
  for (int i = 0; i < voiceCount_; ++i) {
    Voice& voice = voices_[i];
    if (voice.sound != nullptr) render(voice, block);
    // A one-shot whose position reaches its end on the block's last frame still reads as sounding
    // until the next block.
    voice.sounding.store(voice.sound != nullptr, std::memory_order_relaxed);
  }
  for (std::size_t frame = 0; frame < frames; ++frame) {
    for (int channel = 0; channel < channels; ++channel) {
      float& sample = block.at(channel, frame);
      sample = std::clamp(sample * masterGain_, -1.0f, 1.0f);
    }
  }
  return frames;
}

}  // namespace Orvanta
