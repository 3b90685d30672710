/*
 * Turns a decoded track into output samples while a velocity moves a fractional playhead through
 * it. Waiting commands are drained before a block is rendered, so mode and target stay put under
 * the sample loop except for the stop at the track's end. For each output frame the mode yields a
 * step and an audible flag, the source is read at the old playhead, filtered and scaled, and then
 * the playhead moves by that step. Play and scratch share one velocity, which lets one glide into
 * the other. A block ends by publishing velocity, frame and mode for other threads to read.
 */
#include "app/audio/dj-deck/DJDeckRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvanta {

namespace {

// The feedback factor exp(-2π·cutoff/rate): 180 Hz at 48000 gives about 0.977, 4000 Hz about
// 0.592. The cutoff is held to 0.45 of the rate, and a rate below 1 takes that limit directly
// instead of being divided by.
double onePoleCoefficient(double sampleRate, double cutoff) {
  const double limited = sampleRate < 1 ? 0.45 : std::min(0.45 * sampleRate, cutoff) / sampleRate;
  return std::exp(-2 * std::numbers::pi * limited);
}

}  // namespace

DJDeckRenderer::DJDeckRenderer(std::shared_ptr<const DJDeckPCM> pcm) : pcm_(std::move(pcm)) {}

// The frame goes first: a reader that sees the new mode and then loads the frame gets one at least
// as recent.
void DJDeckRenderer::publish(double frame, Mode mode) {
  publishedFrame_.store(frame, std::memory_order_release);
  publishedMode_.store(mode, std::memory_order_release);
}

void DJDeckRenderer::resetFilters() noexcept {
  std::fill(std::begin(highPassPreviousInput_), std::end(highPassPreviousInput_), 0.0F);
  std::fill(std::begin(highPassPreviousOutput_), std::end(highPassPreviousOutput_), 0.0F);
  std::fill(std::begin(lowPassPreviousOutput_), std::end(lowPassPreviousOutput_), 0.0F);
}

void DJDeckRenderer::apply(const Command& command) noexcept {
  appliedCommands_.fetch_add(1, std::memory_order_release);
  // Converting before subtracting keeps an empty track from wrapping the unsigned count; its last
  // frame becomes 0.
  const double lastFrame = std::max(static_cast<double>(pcm_->frameCount()) - 1, 0.0);
  using Kind = Command::Kind;
  switch (command.kind) {
    case Kind::play:
      if (frame_ >= lastFrame) frame_ = 0;
      mode_ = Mode::playing;
      break;
    case Kind::pause:
      mode_ = Mode::paused;
      scratchStep_ = 0;
      break;
    case Kind::seek:
      // The mode is left alone, so a playing deck goes on from the new place with its velocity
      // climbing again from 0.
      frame_ = std::clamp(command.frame, 0.0, lastFrame);
      targetFrame_ = frame_;
      scratchStep_ = 0;
      resetFilters();
      break;
    case Kind::beginScratch:
      // With the target on the playhead there is no pull until the first scratch step names
      // another frame.
      targetFrame_ = frame_;
      scratchStep_ = 0;
      commandedScratchStep_ = 0;
      samplesSinceScratchCommand_ = 0;
      mode_ = Mode::scratching;
      break;
    case Kind::scratchStep:
      targetFrame_ = std::clamp(command.frame, 0.0, lastFrame);
      commandedScratchStep_ = std::clamp(command.step, -4.0, 4.0);
      samplesSinceScratchCommand_ = 0;
      break;
    case Kind::endScratch:
      commandedScratchStep_ = 0;
      samplesSinceScratchCommand_ = 0;
      targetFrame_ = frame_;
      // Resuming starts at the full playback rate instead of gliding up from the hand's last
      // speed.
      scratchStep_ = command.resumePlaying ? playbackRate_.load(std::memory_order_relaxed) : 0;
      mode_ = command.resumePlaying ? Mode::playing : Mode::paused;
      break;
  }
}

void DJDeckRenderer::applyCommands() noexcept {
  while (auto command = commands_.pop()) apply(*command);
  publish(frame_, mode_);
}

std::size_t DJDeckRenderer::process(const AudioBlock& block) noexcept {
  const std::size_t n = block.frames();
  const int outputs = block.channels();
  // Silence goes in first, because the early return below leaves the block as it is.
  for (int k = 0; k < outputs; ++k) std::fill_n(block.channel(k).data(), n, 0.0F);
  while (auto command = commands_.pop()) apply(*command);
  const DJDeckPCM& pcm = *pcm_;
  const std::size_t frameLength = pcm.frameCount();
  if (n == 0 || frameLength <= 1 || pcm.channels.empty()) {
    publish(frame_, mode_);
    return n;
  }

  const double sampleRate = pcm.sampleRate;
  const double lastFrame = static_cast<double>(frameLength) - 1;
  const auto lastIndex = static_cast<std::size_t>(lastFrame);
  const auto aHighPass = static_cast<float>(onePoleCoefficient(sampleRate, 180));
  const auto aLowPass = static_cast<float>(onePoleCoefficient(sampleRate, 4000));
  // Target and settings are read once per block, so all its samples glide toward the same values.
  const double targetFrame = targetFrame_;
  const double outputGain = outputGain_.load(std::memory_order_relaxed);
  const double highPassAmount = highPassAmount_.load(std::memory_order_relaxed);
  const double lowPassTarget = lowPassEnabled_.load(std::memory_order_relaxed) ? 1.0 : 0.0;
  const double playbackRate = playbackRate_.load(std::memory_order_relaxed);
  const double scratchTimeout = 0.02 * sampleRate;
  const int sourceChannels = pcm.channelCount();

  for (std::size_t j = 0; j < n; ++j) {
    const double pos = frame_;
    const Mode mode = mode_;
    double step = 0;
    double audible = 0;
    switch (mode) {
      // No step is taken, so the playhead holds its sample while the gain fades; what velocity
      // remains after the track's end dies away here.
      case Mode::paused: scratchStep_ *= 0.75; break;
      case Mode::playing:
        scratchStep_ += (playbackRate - scratchStep_) * 0.0035;
        step = scratchStep_;
        audible = 1;
        break;
      case Mode::scratching: {
        samplesSinceScratchCommand_ += 1;
        // The hand slows down once no step has come for 20 ms.
        if (samplesSinceScratchCommand_ > scratchTimeout) commandedScratchStep_ *= 0.9992;
        // The pull grows with the distance and reaches its limit of 0.35 at about 1434 frames;
        // 1024 frames away it is 0.25.
        const double pull = std::clamp((targetFrame - pos) / 4096, -0.35, 0.35);
        const double desired = std::clamp(pull + commandedScratchStep_, -4.0, 4.0);
        scratchStep_ += (desired - scratchStep_) * 0.0035;
        step = scratchStep_;
        // At rest both speeds become exactly 0. Without a commanded step this begins within about
        // 4 frames of the target, so the playhead does not creep on silently.
        if (std::abs(desired) < 0.001 && std::abs(step) < 0.001) {
          scratchStep_ = 0;
          step = 0;
        } else {
          audible = std::abs(step) > 0.001 ? 1 : 0;
        }
        break;
      }
    }
    // Closes 0.6 % of the remaining distance per sample, which turns the on-off audible flag into
    // a short fade.
    gain_ += (outputGain * audible - gain_) * 0.006;
    highPassMix_ += (highPassAmount - highPassMix_) * 0.0025;
    lowPassMix_ += (lowPassTarget - lowPassMix_) * 0.0025;
    const auto gain = static_cast<float>(gain_);
    const auto highPassMix = static_cast<float>(highPassMix_);
    const auto lowPassMix = static_cast<float>(lowPassMix_);

    // At 10.25 this gives index 10 and t 0.25, with neighbours 9, 11 and 12; at either end the
    // outer neighbours repeat the edge sample.
    const double p = std::clamp(pos, 0.0, lastFrame);
    const auto i = static_cast<std::size_t>(p);
    const auto t = static_cast<float>(p - static_cast<double>(i));
    const std::size_t i0 = i == 0 ? 0 : i - 1;
    const std::size_t i2 = std::min(i + 1, lastIndex);
    const std::size_t i3 = std::min(i + 2, lastIndex);

    for (int k = 0; k < outputs; ++k) {
      // Outputs beyond the source's channels repeat its last one, so a mono track sounds on each
      // output.
      const float* source = pcm.channels[static_cast<std::size_t>(std::min(k, sourceChannels - 1))].data();
      const int s = std::min(k, filterSlots - 1);
      const float x0 = source[i0];
      const float x1 = source[i];
      const float x2 = source[i2];
      const float x3 = source[i3];
      // A Catmull-Rom curve: it gives x1 at t = 0 and x2 at t = 1, so successive segments join
      // without a jump.
      const float y = 0.5F * (2 * x1 + (x2 - x0) * t + (2 * x0 - 5 * x1 + 4 * x2 - x3) * t * t +
                              (3 * x1 - x0 - 3 * x2 + x3) * t * t * t);
      const float hp = aHighPass * (highPassPreviousOutput_[s] + y - highPassPreviousInput_[s]);
      highPassPreviousInput_[s] = y;
      highPassPreviousOutput_[s] = hp;
      // A share of 0 passes the input through and 1 the filtered sound. Both filters run even at
      // 0, so their memories are current when a share rises.
      const float m = y + (hp - y) * highPassMix;
      const float lp = lowPassPreviousOutput_[s] + (m - lowPassPreviousOutput_[s]) * (1 - aLowPass);
      lowPassPreviousOutput_[s] = lp;
      block.channel(k)[j] = (m + (lp - m) * lowPassMix) * gain;
    }

    if (step != 0) {
      frame_ = std::clamp(pos + step, 0.0, lastFrame);
      // A played track stops at its end; a scratch stays on it, clamped.
      if (mode != Mode::scratching && frame_ >= lastFrame) mode_ = Mode::paused;
    }
  }
  publishedVelocity_.store(scratchStep_, std::memory_order_relaxed);
  publish(frame_, mode_);
  return n;
}

}  // namespace Orvanta
