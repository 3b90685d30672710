/*
 * Synthesises short mono sample buffers from sine tones and filtered noise, and plays them through
 * a voice mixer. Each buffer is made on first use and kept for later plays. The on/off flags
 * record what is sounding: thrust requests are compared with them so that a running loop isn't
 * restarted, and the mixer pauses once they are all false. An impact first silences everything,
 * then a clock timer ends it.
 */
#include "app/games/moon-lander/session/LunarLanderAudio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "app/platform/clocks/Clock.h"

namespace Orvanta {

namespace {

GameVoiceMixer::Options mixerOptions(GameVoiceMixer::Output output) {
  GameVoiceMixer::Options options;
  options.voices = 3;
  options.output = output;
  options.name = "Moon Lander";
  return options;
}

std::size_t index(LunarLanderAudio::Effect effect) { return static_cast<std::size_t>(effect); }

}  // namespace

// The table follows the order of the enum, which is also the index into the stored buffers, so a
// new effect needs an entry in both.
std::size_t LunarLanderAudio::frameCount(Effect effect) {
  constexpr std::size_t frames[] = {6'000, 2'880, 5'760, 4'320};
  return frames[index(effect)];
}

// The margin lets the buffer play out before the timer stops its voice.
double LunarLanderAudio::releaseWait(Effect effect) {
  return static_cast<double>(frameCount(effect)) / gameSoundSampleRate + 0.05;
}

std::vector<float> LunarLanderAudio::makeBuffer(Effect effect) {
  const std::size_t frames = frameCount(effect);
  const double T = static_cast<double>(frames) / gameSoundSampleRate;
  constexpr double twoPi = 2 * std::numbers::pi;
  std::vector<float> samples(frames);
  std::uint64_t state = 7319;
  double lp = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    // The fixed seed gives the same noise on every run; the top 53 bits scale to 0..1, then to
    // -1..1.
    state = state * 6364136223846793005ULL + 1;
    const double w = 2 * (static_cast<double>(state >> 11) / 9007199254740991.0) - 1;
    const double t = static_cast<double>(i) / gameSoundSampleRate;
    // Ramps of 3 ms at both ends bring the level to about zero, so a loop's seam doesn't click.
    const double envelope = std::min({t / 0.003, (T - t) / 0.003, 1.0});
    double value = 0;
    switch (effect) {
      case Effect::engine:
        lp += 0.055 * (w - lp);
        value = std::sin(twoPi * 48 * t) * 0.055 + lp * 0.55;
        break;
      case Effect::rcs:
        lp += 0.18 * (w - lp);
        // Subtracting the low-passed noise leaves the high part, a hiss.
        value = (w - lp) * 0.065;
        break;
      case Effect::leg:
        lp += 0.45 * (w - lp);
        value = (std::sin(twoPi * 430 * t) * 0.12 + lp * 0.32 + std::sin(twoPi * 713 * t) * 0.07) * std::exp(-24 * t);
        break;
      case Effect::breakup:
        // The filter factor falls from 0.562 towards 0.012, so the noise dulls as it fades.
        lp += (std::exp(-65 * t) * 0.55 + 0.012) * (w - lp);
        value = (std::sin(twoPi * 70 * t) * 0.18 + lp * 0.7) * std::exp(-40 * t);
        break;
    }
    samples[i] = static_cast<float>(envelope * value);
  }
  return samples;
}

LunarLanderAudio::LunarLanderAudio(std::shared_ptr<Clock> clock, GameVoiceMixer::Output output)
    : clock_(std::move(clock)), mixer_(mixerOptions(output)) {}

LunarLanderAudio::~LunarLanderAudio() = default;

GameSound LunarLanderAudio::buffer(Effect effect) {
  GameSound& stored = buffers_[index(effect)];
  if (!stored) stored = makeGameSound(makeBuffer(effect));
  return stored;
}

bool LunarLanderAudio::startEngineIfNeeded() {
  if (mixer_.isUnavailable()) unavailable_ = true;
  if (unavailable_) return false;
  if (!mixer_.isRunning()) mixer_.start();
  return true;
}

void LunarLanderAudio::pauseIfSilent() {
  if (!mainOn_ && !rcsOn_ && !impacting_) mixer_.pause();
}

void LunarLanderAudio::setThrust(bool main, bool rcs) {
  if (main == mainOn_ && rcs == rcsOn_) return;
  if (main || rcs) {
    // Returning before the flags change keeps them from claiming a loop that never started.
    if (!startEngineIfNeeded()) return;
  }
  const auto loop = [this](bool on, bool& current, int voice, Effect effect) {
    if (on == current) return;
    current = on;
    mixer_.stop(voice);
    if (on) mixer_.play(voice, buffer(effect), 1, 0, true);
  };
  loop(main, mainOn_, mainVoice, Effect::engine);
  loop(rcs, rcsOn_, rcsVoice, Effect::rcs);
  pauseIfSilent();
}

void LunarLanderAudio::playImpact(bool breakup) {
  // This also clears the loop flags, so the next thrust request starts the loops afresh.
  stop();
  if (!startEngineIfNeeded()) return;
  const Effect effect = breakup ? Effect::breakup : Effect::leg;
  impacting_ = true;
  mixer_.play(impactVoice, buffer(effect), 1);
  // Replacing the handle cancels an earlier impact's release, so it cannot
  // silence this one.
  impactEnd_ = clock_->startTimer(releaseWait(effect), [this] {
    mixer_.stop(impactVoice);
    impacting_ = false;
    // Thrust may have resumed during the impact, and its loops need the stream.
    if (!mainOn_ && !rcsOn_) mixer_.pause();
    impactEnd_.reset();
  });
}

void LunarLanderAudio::stop() {
  impactEnd_.reset();
  mixer_.stopAll();
  impacting_ = mainOn_ = rcsOn_ = false;
  mixer_.pause();
}

}  // namespace Orvanta
